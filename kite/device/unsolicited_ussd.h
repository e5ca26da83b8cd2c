// SPDX-License-Identifier: LGPL-2.1-or-later
// "+CUSD: <m>[,"<text>"[,<dcs>]]": the network's USSD message. A request
// that waits (UssdExchange) takes it; otherwise it becomes notification 16.
// The text is decoded by the message layer (kite/sms/ussd_text.cpp), which
// stands above the device.
#pragma once

struct UssdReply;

namespace GSM {

class AnswerLine;
class Device;
struct UssdReport;

namespace Unsolicited {

// Reads the fields after the prefix. Only <m> is mandatory; a text whose
// closing quote is missing runs to the end of the line, and a coding that
// is not a number, or anything after the fields, is left alone.
UssdReport ReadUssdReport(AnswerLine& line);

// Fills reply from the report: status, coding scheme and decoded text.
// Defined by the message layer.
void FillUssdReply(const UssdReport& report, UssdReply* reply);

// Parses the line (positioned after its prefix) and hands the report to a
// waiting request or posts notification 16 with a record allocated with
// malloc.
void HandleUssd(Device& device, AnswerLine& line);

}  // namespace Unsolicited
}  // namespace GSM
