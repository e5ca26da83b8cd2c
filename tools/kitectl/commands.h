// SPDX-License-Identifier: GPL-2.0-or-later
// The run functions of the commands, one group per file (cmd_<group>.cpp).
// Each returns an exit status (exit_status.h).
#pragma once

#include "tools/kitectl/command.h"

// Every run function has this signature, so the declarations here and the definitions in the
// cmd_<group>.cpp files cannot drift apart. The Context carries the output and whether the run is
// hosted, entry is the command's own table entry, and args are not const so that secrets can be
// filled into them.
#define KITECTL_COMMAND(name) \
    int name(Context& context, const CommandEntry& entry, ParsedArgs& args)
// A check reads the parsed arguments without changing them and returns false with a message for
// the user in *error.
#define KITECTL_CHECK(name) bool name(const ParsedArgs& args, std::string* error)

KITECTL_COMMAND(RunStatus);
KITECTL_COMMAND(RunInfo);

// The pin group's commands, like the others, are reached through their CommandEntry, whose order
// AllCommands keeps for the help.
KITECTL_COMMAND(RunPinState);
KITECTL_COMMAND(RunPinEnter);
KITECTL_COMMAND(RunPinPuk);
KITECTL_COMMAND(RunPinChange);
KITECTL_COMMAND(RunPinLock);

KITECTL_COMMAND(RunApnGet);
KITECTL_COMMAND(RunApnSet);
KITECTL_COMMAND(RunApnSuggest);

KITECTL_COMMAND(RunNetworksCurrent);
KITECTL_COMMAND(RunNetworksScan);
KITECTL_COMMAND(RunNetworksSelect);
KITECTL_COMMAND(RunNetworksAuto);
KITECTL_COMMAND(RunSystemGet);
KITECTL_COMMAND(RunSystemSet);

KITECTL_COMMAND(RunBandsGet);
KITECTL_COMMAND(RunBandsSet);
KITECTL_COMMAND(RunBandsAll);
KITECTL_COMMAND(RunRadioState);
KITECTL_COMMAND(RunRadioSwitch);

KITECTL_COMMAND(RunConnect);
KITECTL_COMMAND(RunDisconnect);

KITECTL_COMMAND(RunSmsList);
KITECTL_COMMAND(RunSmsRead);
KITECTL_COMMAND(RunSmsSend);
KITECTL_COMMAND(RunSmsSendStored);
KITECTL_COMMAND(RunSmsDelete);
KITECTL_COMMAND(RunSmsStorage);
KITECTL_COMMAND(RunSmsServiceCenter);
KITECTL_COMMAND(RunSmsArchive);
KITECTL_COMMAND(RunSmsMoveOff);

KITECTL_COMMAND(RunUsage);
KITECTL_COMMAND(RunUsageSet);
KITECTL_COMMAND(RunUsageAllow);

KITECTL_COMMAND(RunUssdSend);
KITECTL_COMMAND(RunUssdReply);
KITECTL_COMMAND(RunUssdCancel);

KITECTL_COMMAND(RunCallState);
KITECTL_COMMAND(RunCallDial);
KITECTL_COMMAND(RunCallAnswer);
KITECTL_COMMAND(RunCallHangUp);
KITECTL_COMMAND(RunCallErrorReport);

KITECTL_COMMAND(RunCardCommand);
KITECTL_COMMAND(RunAt);
KITECTL_COMMAND(RunClientString);
KITECTL_COMMAND(RunClientValue);
KITECTL_COMMAND(RunMonitor);

// Checks exist only for commands with arguments to validate, so there are fewer of them than run
// functions.
KITECTL_CHECK(CheckPinEnter);
KITECTL_CHECK(CheckPinPuk);
KITECTL_CHECK(CheckPinChange);
KITECTL_CHECK(CheckPinLock);
KITECTL_CHECK(CheckApn);
KITECTL_CHECK(CheckNetworksSelect);
KITECTL_CHECK(CheckSystemSet);
KITECTL_CHECK(CheckBandsGet);
KITECTL_CHECK(CheckBandsSet);
KITECTL_CHECK(CheckConnect);
KITECTL_CHECK(CheckSmsIndex);
KITECTL_CHECK(CheckSmsSend);
KITECTL_CHECK(CheckSmsArchive);
KITECTL_CHECK(CheckSmsIndexIfGiven);
KITECTL_CHECK(CheckUsageSet);
KITECTL_CHECK(CheckUssdCode);
KITECTL_CHECK(CheckUssdReply);
KITECTL_CHECK(CheckCallDial);
KITECTL_CHECK(CheckCallAnswer);
KITECTL_CHECK(CheckAt);
KITECTL_CHECK(CheckClientString);
KITECTL_CHECK(CheckClientValue);
