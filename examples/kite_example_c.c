// SPDX-License-Identifier: GPL-2.0-or-later
// The example program in C: it waits for the card, unlocks the SIM with the
// PIN given on its command line, prints the operator and the signal, and
// lists the networks a scan finds, each with the digits that select it.
//
//   cc -std=c11 kite_example_c.c $(pkg-config --cflags --libs kite) -o kite_example_c
//   ./kite_example_c [PIN]
#define _POSIX_C_SOURCE 200809L

#include <kite/kite.h>
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <time.h>

static pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gChanged = PTHREAD_COND_INITIALIZER;
static int gDeviceState = KtDeviceNotFound;

// Called on the library's Communicator thread: note the state, wake main.
static void OnEvent(int event, int* data) {
    (void)data;
    if (event != EventDeviceState) return;
    int state = KtDeviceNotFound;
    KtGetDeviceState(&state);
    pthread_mutex_lock(&gMutex);
    gDeviceState = state;
    pthread_cond_broadcast(&gChanged);
    pthread_mutex_unlock(&gMutex);
}

// Failures that happen on their own, away from any call of ours.
static void OnError(int kind, int code, int extra) {
    fprintf(stderr, "library error of kind %d: 0x%08x (%d)\n", kind, (unsigned)code, extra);
}

static int WaitForCard(int seconds) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += seconds;
    pthread_mutex_lock(&gMutex);
    int state = KtDeviceNotFound;
    KtGetDeviceState(&state);
    if (state > gDeviceState) gDeviceState = state;
    int timedOut = 0;
    while (gDeviceState < KtDeviceFound && !timedOut) {
        timedOut = pthread_cond_timedwait(&gChanged, &gMutex, &until) != 0;
    }
    const int found = gDeviceState >= KtDeviceFound;
    pthread_mutex_unlock(&gMutex);
    return found;
}

static int Fail(const char* what, KtResult code) {
    fprintf(stderr, "%s failed: 0x%08x\n", what, (unsigned)code);
    KtUninitialize();
    return 1;
}

int main(int argc, char** argv) {
    // Texts from the library are in the locale's character set.
    setlocale(LC_ALL, "");
    const char* pin = argc > 1 ? argv[1] : NULL;
    KtResult code = KtInitialize(NULL, OnEvent, OnError);
    if (code < 0) return Fail("starting the library", code);
    if (!WaitForCard(30)) return Fail("waiting for the card", KtErrorDeviceNotAvailable);
    if ((code = KtInitDevice(1, 0)) < 0) return Fail("setting the card up", code);

    int pinState = KtPinUnknown;
    if ((code = KtGetPinState(&pinState)) < 0) return Fail("reading the PIN state", code);
    if (pinState == KtSimPin) {
        if (pin == NULL) return Fail("the SIM wants a PIN; unlocking", KtErrorInvalidArgument);
        if ((code = KtEnterPin(pin)) < 0) return Fail("entering the PIN", code);
    }

    char name[64] = {0};
    int technology = KtTechnologyNone;
    if (KtGetOperatorName(name, sizeof name, &technology) >= 0) {
        printf("Operator: %s\n", name[0] ? name : "(none)");
    }
    int rssi = KtSignalNotKnown;
    int ber = KtSignalNotKnown;
    if (KtGetSignalQuality(&rssi, &ber) >= 0) printf("Signal: %d\n", rssi);

    OperatorRecord* networks = NULL;
    unsigned count = 0;
    if ((code = KtScanNetworks(&networks, &count)) < 0) return Fail("scanning", code);
    printf("Networks: %u\n", count);
    for (unsigned i = 0; i < count; ++i) {
        char digits[8] = {0};
        KtGetScanEntryDigits(i, digits, sizeof digits);
        printf("%s %d %s/%s status %d technology %d\n", digits, networks[i].operatorCode,
               networks[i].longName, networks[i].shortName, networks[i].status,
               networks[i].accessTechnology);
    }
    KtFreeMemory(networks);
    KtUninitialize();
    return 0;
}
