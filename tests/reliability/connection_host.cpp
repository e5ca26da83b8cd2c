// SPDX-License-Identifier: GPL-2.0-or-later
// The connection tests' host stand-ins (recording ifconfig and route, a
// resolv.conf under the test root), shared rather than written twice.
#include "connection/connection_fixture.cpp"
