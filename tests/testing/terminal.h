// A pseudo-terminal for a program under test to read as a user's terminal.
#ifndef BR2NL_TESTS_TERMINAL_H
#define BR2NL_TESTS_TERMINAL_H

#include <pty.h>
#include <termios.h>

#include <gtest/gtest.h>

namespace br2nl::testing {

// Opens a pseudo-terminal with echo off, so that the master reads only
// what the program on the slave writes, and nobody need read what typing
// would echo. Call it before the program starts, so that no typed key can
// race the change, inside ASSERT_NO_FATAL_FAILURE(): a failure here ends
// the test.
inline void open_terminal_without_echo(int* master, int* slave) {
    ASSERT_EQ(openpty(master, slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(*slave, &t), 0);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(*slave, TCSANOW, &t), 0);
}

}  // namespace br2nl::testing

#endif
