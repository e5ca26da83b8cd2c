// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/value.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "profile/json_text.h"
#include "tools/kitectl/display_width.h"

namespace {

// Table cells and "Label: value" lines stay on one line each, and are
// measured as the terminal will show them.
std::string OneLine(const std::string& text) {
    return BlankTerminalControls(text, false);
}

}  // namespace

std::string HostToUtf8(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    // The plain C locale knows ASCII only; text outside it there is taken
    // as UTF-8, the form every current system uses, rather than lost.
    const char* codeset = nl_langinfo(CODESET);
    // In the C locale nl_langinfo reports this ASCII codeset name, which is swapped for UTF-8 so
    // that bytes above 0x7F are not all replaced.
    if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0) codeset = "UTF-8";
    iconv_t cd = iconv_open("UTF-8", codeset);
    // When iconv has no conversion from the codeset, the text is returned as it came.
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out;
    // iconv takes a non-const input pointer but only reads through it, and it advances in and
    // inLeft as it consumes bytes.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, to - buffer);
        // E2BIG only means the 256-byte buffer filled: its output was appended above, so the loop
        // converts the rest. Any call that succeeds also continues.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A byte the locale does not allow (EILSEQ) or a sequence cut off
        // at the end (EINVAL): one replacement character for the byte.
        out += kReplacement;
        // Skips exactly the byte iconv stopped at; in a UTF-8 locale "a\xFFb" becomes "a", the
        // replacement, then "b".
        ++in;
        --inLeft;
        // Resets the conversion state so that the next call starts cleanly after the skipped byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::string JsonQuote(const std::string& hostText) {
    return JsonQuoteUtf8(HostToUtf8(hostText));
}

// type_ stays Null; the note lives in text_ and only Scalar() shows it, while JSON prints plain
// null.
Value Value::Null(std::string note) {
    Value v;
    v.text_ = std::move(note);
    return v;
}

Value Value::Bool(bool value) {
    Value v;
    v.type_ = Type::Bool;
    v.boolean_ = value;
    return v;
}

Value Value::Int(long long value) {
    Value v;
    v.type_ = Type::Int;
    v.integer_ = value;
    return v;
}

Value Value::Str(std::string text) {
    Value v;
    v.type_ = Type::String;
    v.text_ = std::move(text);
    return v;
}

Value Value::Array() {
    Value v;
    v.type_ = Type::Array;
    return v;
}

Value Value::Object() {
    Value v;
    v.type_ = Type::Object;
    return v;
}

// keys_, labels_ and values_ grow together, so index i names one field in all three. A repeated
// key is kept, but Get returns only the first.
Value& Value::Add(std::string key, std::string label, Value value) {
    keys_.push_back(std::move(key));
    labels_.push_back(std::move(label));
    values_.push_back(std::move(value));
    return *this;
}

Value& Value::Push(Value value) {
    items_.push_back(std::move(value));
    return *this;
}

// Linear search in field order, first match wins. The static kAbsent gives a reference that stays
// valid after the call; on a non-object keys_ is empty, so the result is always that null.
const Value& Value::Get(const std::string& key) const {
    static const Value kAbsent;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return values_[i];
    }
    return kAbsent;
}

std::string Value::Json() const {
    std::string out;
    AppendJson(out);
    return out;
}

void Value::AppendJson(std::string& out) const {
    switch (type_) {
        case Type::Null:
            out += "null";
            return;
        case Type::Bool:
            out += boolean_ ? "true" : "false";
            return;
        case Type::Int:
            out += std::to_string(integer_);
            return;
        case Type::String:
            out += JsonQuote(text_);
            return;
        case Type::Array:
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i > 0) out += ',';
                items_[i].AppendJson(out);
            }
            out += ']';
            return;
        case Type::Object:
            out += '{';
            // shown counts only the emitted fields, so commas fall between them even when keyless
            // fields are skipped: keys "a", "", "b" give {"a":…,"b":…}.
            for (size_t i = 0, shown = 0; i < keys_.size(); ++i) {
                if (keys_[i].empty()) continue;  // for people only
                if (shown++ > 0) out += ',';
                out += JsonQuote(keys_[i]);
                out += ':';
                values_[i].AppendJson(out);
            }
            out += '}';
            return;
    }
}

std::string Value::Scalar() const {
    switch (type_) {
        case Type::Null:
            // A null without a note shows as "-", and a null with one shows as its note.
            return text_.empty() ? "-" : text_;
        case Type::Bool:
            return boolean_ ? "yes" : "no";
        case Type::Int:
            return std::to_string(integer_);
        case Type::String:
            return OneLine(text_);
        case Type::Array: {
            // An empty array shows as "(none)". Any other array is joined with ", ", and nested
            // arrays are flattened the same way.
            if (items_.empty()) return "(none)";
            std::string joined;
            for (const Value& item : items_) {
                if (!joined.empty()) joined += ", ";
                joined += item.Scalar();
            }
            return joined;
        }
        case Type::Object:
            return "";
    }
    return "";
}

std::string Value::Human() const {
    std::string out;
    AppendHuman(out, "");
    return out;
}

void Value::AppendHuman(std::string& out, const std::string& indent) const {
    // Only the first element's type decides the table form; an empty array or one that starts with
    // a scalar falls through to Scalar().
    if (type_ == Type::Array && !items_.empty() && items_.front().type_ == Type::Object) {
        AppendTable(out, indent);
        return;
    }
    if (type_ != Type::Object) {
        out += indent + Scalar() + "\n";
        return;
    }
    // The width covers every label, including those of nested fields, so all flat values of this
    // object start in one column.
    size_t width = 0;
    for (const std::string& label : labels_) width = std::max(width, DisplayWidth(label));
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (labels_[i].empty()) continue;
        const Value& value = values_[i];
        const bool nested =
            value.type_ == Type::Object || (value.type_ == Type::Array && !value.items_.empty() &&
                                            value.items_.front().type_ == Type::Object);
        if (nested) {
            out += indent + labels_[i] + ":\n";
            value.AppendHuman(out, indent + "  ");
        } else {
            // Pads the label with its colon to width + 2 columns: with labels "Signal" and "Device
            // state" (12), "Signal:" is padded to 14 and its value starts there.
            out += indent + PadToWidth(labels_[i] + ":", width + 2) + value.Scalar() + "\n";
        }
    }
}

void Value::AppendTable(std::string& out, const std::string& indent) const {
    const Value& first = items_.front();
    // Columns come from the first object alone. A later item lacking one of its keys shows Get's
    // null as "-", and fields the first object lacks are not shown.
    std::vector<size_t> columns;  // field positions of the first object with a label
    for (size_t i = 0; i < first.labels_.size(); ++i) {
        if (!first.labels_[i].empty()) columns.push_back(i);
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header;
    for (size_t c : columns) header.push_back(first.labels_[c]);
    // The header is row 0, so it is measured for the widths along with the data rows.
    rows.push_back(header);
    for (const Value& item : items_) {
        std::vector<std::string> row;
        for (size_t c : columns) row.push_back(item.Get(first.keys_[c]).Scalar());
        rows.push_back(row);
    }
    // Columns line up on the terminal, not in bytes: "Grüße €" is 7 wide.
    std::vector<size_t> widths(columns.size(), 0);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t c = 0; c < row.size(); ++c) {
            // Every column but the last is padded to its width plus two; the last is left bare, so
            // no line ends in spaces.
            line += c + 1 < row.size() ? PadToWidth(row[c], widths[c] + 2) : row[c];
        }
        out += line + "\n";
    }
}
