// SPDX-License-Identifier: LGPL-2.1-or-later
// The user-data packers: each turns message text into PDU octets written to
// a hexadecimal writer.
#pragma once

class HexWriter;

namespace SMS {

class Packer {
  public:
    explicit Packer(HexWriter* writer) : writer_(writer) {}
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    virtual void Pack(const char* data, int count) = 0;
    virtual ~Packer() = default;

  protected:
    HexWriter* writer_;
};

// GSM codes, seven bits each, least significant bit first (3GPP TS 23.038).
// The last partial octet is written when the packer is destroyed.
class Packer7bit : public Packer {
  public:
    // headerOctets: header octets before the text; their fill bits come first.
    Packer7bit(HexWriter* writer, int headerOctets);
    ~Packer7bit() override;

    void Pack(const char* codes, int count) override;

  private:
    int accumulator_ = 0;
    int bitPosition_;
};

// Host bytes unchanged.
class Packer8bit : public Packer {
  public:
    using Packer::Packer;
    // A null text raises KtErrorInvalidArgument; an empty one writes nothing.
    void Pack(const char* text, int count) override;
};

// Host characters as UCS2, high octet first; a byte without a Unicode value
// becomes FF FF.
class Packer16bit : public Packer {
  public:
    using Packer::Packer;
    void Pack(const char* text, int count) override;
};

}  // namespace SMS
