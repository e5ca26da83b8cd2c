// SPDX-License-Identifier: GPL-2.0-or-later
// What a command reports, built once and shown two ways: as JSON for
// scripts, and as aligned "Label: value" lines and tables for people.
//
//   Value status = Value::Object();
//   status.Add("device", "Device", Value::Str("Initialized"))
//         .Add("rssi", "Signal", Value::Int(21));
//   status.Add("pin_state_code", "", Value::Int(2));  // JSON only
//   status.Add("", "Signal", Value::Str("21 (-71 dBm)"));  // people only
//
// A field with an empty label is left out of the human form, one with an
// empty key out of the JSON form. An array of
// objects is shown as a table whose columns are the first object's labels.
#pragma once

#include <string>
#include <vector>

class Value {
  public:
    enum class Type { Null, Bool, Int, String, Array, Object };

    Value() = default;  // null
    // A null that people see as the note ("not available: ..."), "-" without one.
    static Value Null(std::string note = "");
    static Value Bool(bool value);
    static Value Int(long long value);
    static Value Str(std::string text);
    static Value Array();
    static Value Object();

    // Object fields keep their order.
    Value& Add(std::string key, std::string label, Value value);
    // Array elements.
    Value& Push(Value value);

    Type GetType() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    long long AsInt() const { return integer_; }
    const std::string& AsString() const { return text_; }
    size_t Size() const { return type_ == Type::Array ? items_.size() : keys_.size(); }
    // The field's value, or a null when absent (objects only).
    const Value& Get(const std::string& key) const;

    // One line of JSON, without a trailing newline.
    std::string Json() const;
    // Lines for people, each ending in a newline.
    std::string Human() const;

  private:
    void AppendJson(std::string& out) const;
    void AppendHuman(std::string& out, const std::string& indent) const;
    void AppendTable(std::string& out, const std::string& indent) const;
    std::string Scalar() const;

    Type type_ = Type::Null;
    bool boolean_ = false;
    long long integer_ = 0;
    std::string text_;  // the string, or the note of a null
    std::vector<Value> items_;
    std::vector<std::string> keys_;
    std::vector<std::string> labels_;
    std::vector<Value> values_;
};

// Host text of the process locale as UTF-8; a byte the locale does not
// allow becomes U+FFFD, so JSON output is valid UTF-8 in any locale.
std::string HostToUtf8(const std::string& text);
// A JSON string literal of host text, quotes included, in UTF-8. The
// controls U+0000 to U+001F and U+007F to U+009F are escaped (a terminal
// showing the JSON would act on them); other characters pass unchanged.
std::string JsonQuote(const std::string& text);
