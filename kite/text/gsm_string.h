// SPDX-License-Identifier: LGPL-2.1-or-later
// GsmString: a run of GSM 7-bit codes, one byte per code, ESC codes
// included. 7-bit SMS text is built and read through it.
#pragma once

class KtString;

class GsmString {
  public:
    GsmString() = default;
    GsmString(const GsmString&) = delete;
    GsmString& operator=(const GsmString&) = delete;
    virtual ~GsmString();

    // Replaces the contents with the GSM form of host text: an extension
    // character becomes ESC and its code, a character without a GSM form is
    // left out. Out of memory leaves the string empty.
    void Assign(const char* hostText);
    // Appends count codes; count 0 means up to the terminating zero. A null
    // pointer or a negative count appends nothing.
    void Append(const char* bytes, int count);
    void AppendCode(char code);

    const char* Data() const { return data_; }
    int Length() const { return length_; }

    // The host text of the codes; codes without a host form are left out.
    void ToHostText(KtString& out) const;
    // The same into a buffer of capacity bytes (terminator included); text
    // beyond it is cut. Returns the length written.
    int ToHostText(char* out, int capacity) const;

    void Clear();

  private:
    // Makes room for extra more codes; false when memory runs out.
    bool Grow(int extra);

    char* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
};

// The host text of count GSM codes (ESC codes included), at most
// maxCharacters characters, into out of capacity bytes (terminator
// included); codes without a host form are left out and a character that
// does not fit whole ends the text. Returns the length written. Reads the
// locale once, so a whole message costs one table look-up per code.
int GsmCodesToHostText(const char* codes, int count, int maxCharacters, char* out, int capacity);
