// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_library.h"

#include <wx/strconv.h>

#include <atomic>
#include <cstring>

#include "kite/text/host_text.h"

namespace {
// Read on the library's thread (the callbacks), written before the library
// starts; atomic so that a test swapping fakes stays race-free.
std::atomic<AppLibrary*> installedLibrary{nullptr};
}  // namespace

AppLibrary* TheAppLibrary() {
    return installedLibrary.load();
}

void SetAppLibrary(AppLibrary* library) {
    installedLibrary.store(library);
}

wxString FromLibraryText(const char* text) {
    if (!text || !*text) return wxString();
    wxString converted(text, wxConvLibc);
    if (!converted.empty()) return converted;
    // Text the locale cannot convert as a whole is still better shown than
    // not at all, a character at a time: whole characters as they are, a
    // byte of a broken sequence as the replacement character, and in a
    // single-byte locale a byte without a character as the Latin-1 one.
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        if (c.valid && c.unicode > 0) {
            converted += wxUniChar(static_cast<unsigned>(c.unicode));
        } else if (c.valid) {
            converted += wxUniChar(static_cast<unsigned char>(text[at]));
        } else {
            converted += wxUniChar(0xFFFD);
        }
        at += c.bytes;
    }
    return converted;
}

std::string ToLibraryText(const wxString& text) {
    const wxCharBuffer buffer = text.mb_str(wxConvLibc);
    if (buffer.data() && (buffer.length() > 0 || text.empty())) return std::string(buffer.data());
    const wxCharBuffer raw = text.To8BitData();
    return raw.data() ? std::string(raw.data()) : std::string();
}

bool FitsLibraryText(const wxString& text) {
    if (text.empty()) return true;
    const wxCharBuffer buffer = text.mb_str(wxConvLibc);
    return buffer.data() != nullptr && buffer.length() > 0 &&
           wxString(buffer.data(), wxConvLibc) == text;
}

KtResult AppLibrary::ListSmsMessages(std::vector<SmsRecord>*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::ReadSmsMessage(int, SmsRecord*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::DeleteSmsMessage(int) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::SendSmsMessage(const SmsRecord&) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::GetSmsStorageState(int*, int*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::SendUssd(const char*, UssdReply*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::AnswerUssd(const char*, UssdReply*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::CancelUssd() {
    return KtErrorNotSupported;
}
KtResult AppLibrary::ListJoinedSmsMessages(std::vector<JoinedSms>*) {
    return KtErrorNotSupported;
}
KtResult AppLibrary::SendSmsText(const SmsRecord&, const std::string&, int, int*) {
    return KtErrorNotSupported;
}
int AppLibrary::MaxSmsParts() {
    return 1;
}

std::string AppLibrary::FailureSentence(KtResult) {
    return "";
}
