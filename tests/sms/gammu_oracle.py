# SPDX-License-Identifier: GPL-2.0-or-later
"""Independent reference for the PDU codec tests, built on python3-gammu.

Run by the tests with the system interpreter, never through a shell:
  gammu_oracle.py decode PDU-HEX
      prints one key=value line per field of gammu's decoding; text is
      printed as hexadecimal UTF-8 (8-bit data: the raw octets).
  gammu_oracle.py encode SMSC NUMBER CODING CLASS REPORT TEXT-HEX UDH-HEX
      prints the SMS-SUBMIT PDU that gammu builds. CODING is 7bit, 8bit or
      ucs2; CLASS -1 for none; REPORT 1 asks for a status report; TEXT-HEX
      is UTF-8 (8bit: raw octets); UDH-HEX is the header with its length
      octet, or "-" for none.
Exit status 3 when gammu is not installed.
"""
import sys

try:
    import gammu
except ImportError:
    sys.exit(3)

CODINGS = {
    "7bit": "Default_No_Compression",
    "8bit": "8bit",
    "ucs2": "Unicode_No_Compression",
}


EXTENSION_CHARACTERS = "^{}\\[~]|\u20ac"


def real_text(message):
    """gammu gives 7-bit text as many characters as the message has septets,
    so a text with escape pairs ends in leftover memory: cut it back."""
    text = message["Text"]
    if message["Coding"] != "Default_No_Compression" or not isinstance(text, str):
        return text
    septets = 0
    for i, character in enumerate(text):
        if septets >= message["Length"]:
            return text[:i]
        septets += 2 if character in EXTENSION_CHARACTERS else 1
    return text


def decode(pdu_hex):
    message = gammu.DecodePDU(bytes.fromhex(pdu_hex))
    text = real_text(message)
    if isinstance(text, str):
        text = text.encode("utf-8")
    fields = {
        "type": message["Type"],
        "smsc": message["SMSC"]["Number"],
        "number": message["Number"],
        "coding": message["Coding"],
        "class": message["Class"],
        "text": text.hex().upper(),
        "udh": message["UDH"]["Text"].hex().upper(),
        "datetime": message["DateTime"] or "",
        "smscdatetime": message["SMSCDateTime"] or "",
        "status": message["DeliveryStatus"],
        "reference": message["MessageReference"],
    }
    for key, value in fields.items():
        print("%s=%s" % (key, value))


def encode(smsc, number, coding, klass, report, text_hex, udh_hex):
    raw = bytes.fromhex(text_hex)
    message = {
        "SMSC": {"Location": 0, "Name": "", "Format": "Text", "Validity": "NA",
                 "Number": smsc, "DefaultNumber": ""},
        "UDH": {"Type": "NoUDH", "Text": b"", "ID8bit": -1, "ID16bit": -1,
                "PartNumber": -1, "AllParts": 0},
        "Folder": 2, "InboxFolder": 0, "Memory": "", "Location": 0, "Name": "",
        "Number": number,
        "Text": raw if coding == "8bit" else raw.decode("utf-8"),
        # gammu asks for a status report when a submit is typed this way.
        "Type": "Status_Report" if report == "1" else "Submit",
        "Coding": CODINGS[coding],
        "DateTime": None, "SMSCDateTime": None, "DeliveryStatus": 0,
        "ReplyViaSameSMSC": 0, "State": "UnSent", "Class": int(klass),
        "MessageReference": 0, "ReplaceMessage": 0, "RejectDuplicates": 0,
        "Length": 0,
    }
    if udh_hex != "-":
        message["UDH"]["Type"] = "UserUDH"
        message["UDH"]["Text"] = bytes.fromhex(udh_hex)
    print(gammu.EncodePDU(message, "Submit").hex().upper())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "decode":
        decode(sys.argv[2])
    elif len(sys.argv) == 9 and sys.argv[1] == "encode":
        encode(*sys.argv[2:])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
