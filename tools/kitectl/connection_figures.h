// SPDX-License-Identifier: GPL-2.0-or-later
// The figures of the connection that this kitectl holds: since when it is
// up and the rates of vyn0's counters, sampled by the holding 'connect'
// about once a second. A 'status' run handed to the holder shows them.
#pragma once

#include "tools/kitectl/value.h"

// The connection came up / ended (the holder calls these).
void ConnectionFiguresStart();
void ConnectionFiguresStop();
// Called often; samples the counters once a second.
void ConnectionFiguresTick();

// Time connected, rates and name servers as status fields; false when this
// kitectl holds no connection.
bool AddConnectionFigures(Value& item);
