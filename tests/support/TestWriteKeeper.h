// The keeper of unconfirmed writes (WriteKeeper.h) in the client's tests.
//
// Every test of a client test program runs with a program keeper of its own,
// over a file in a temporary folder of its own, installed before the test
// (fixture included) and removed after it: a write one test left unknown is
// never found by another. A test that restarts the program discards its
// windows and keepers and makes the keeper anew from the same file
// (RestartTestKeeper).
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"

#include <QString>

namespace hostra::test {

// The running test's keeper (the program's while the test runs).
WriteKeeper& TestKeeper();
// Its file.
QString TestKeeperPath();
// A view of the running test's keeper under a scope of its own, as a new
// owner has: nothing another view kept shows in it.
UnconfirmedWrites FreshWrites();

// The program started again: a new keeper read from the same file, through
// the program's start check (StartProgramWriteKeeper), replaces
// the running test's (the old one is gone; nothing of its memory stays).
WriteKeeper& RestartTestKeeper();

// A new workstation: a keeper over a new, empty file replaces the running
// test's (for a table whose every case is a hotel and a program of its own).
WriteKeeper& NewTestKeeper();

}  // namespace hostra::test
