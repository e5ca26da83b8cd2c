// SPDX-License-Identifier: LGPL-2.1-or-later
// QuotedString: the value through which an answer reader receives a quoted
// field and a command builder writes one. The GSM conversion of quoted text
// happens on the whole line (see gsm_charset.h), so the plain encoding moves
// the text between the quotes unchanged.
#pragma once

class KtString;

class QuotedString {
  public:
    enum Encoding : int {
        EncodingPlain = 0,
    };

    // destination belongs to the caller and must outlive this value. An
    // optional field that is missing empties the destination instead of
    // failing the reader.
    explicit QuotedString(KtString& destination, int optional = 0, int encoding = EncodingPlain);

    KtString& Destination() const { return destination_; }
    int IsOptional() const { return optional_; }
    int GetEncoding() const { return encoding_; }

    // Stores the length bytes of text found between the quotes.
    void Assign(const char* text, int length) const;
    // The field is absent: the destination becomes empty.
    void SetMissing() const;

  private:
    KtString& destination_;
    int optional_;
    int encoding_;
};
