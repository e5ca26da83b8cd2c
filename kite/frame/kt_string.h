// SPDX-License-Identifier: LGPL-2.1-or-later
// KtString: the library's heap string. Its text is never null, searches
// answer -1 when they find nothing, and Format is limited like the log.
#pragma once

class KtString {
  public:
    KtString();
    KtString(const char* text);  // NOLINT: implicit on purpose, like a literal
    KtString(const char* text, int maxLength);
    KtString(const KtString& other);
    KtString& operator=(const KtString& other);
    ~KtString();

    const char* CStr() const { return text_; }
    int IsEmpty() const { return text_[0] == '\0'; }
    int Length() const;

    void Clear();
    void Assign(const char* text, int n = 0);
    void Assign(char c);
    void Assign(const KtString& other);
    void Append(const char* text);
    void Append(char c);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int Find(const char* text) const;
    int FindChar(char c) const;
    int Compare(const char* text, int n = 0) const;
    int CompareNoCase(const char* text, int n = 0) const;

    void TrimRight(char c);
    void TrimLeft(char c);
    void SetAt(int position, char c);
    void ToUpper();
    void Reserve(int size);

    KtString Left(int n) const;
    KtString Right(int n) const;

  private:
    // Takes ownership of a heap array allocated with new[].
    void Adopt(char* array);

    char* text_;
};
