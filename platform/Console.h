// The terminal behind standard input and output: single keys without echo,
// colours per message kind as ANSI escapes, clearing the screen.
#pragma once

#include <cstdio>

namespace plat
{
// Whether colour escapes are written: on a terminal only (the default), always, or never.
enum ConsoleColourMode
{
    CONSOLE_COLOUR_AUTO,
    CONSOLE_COLOUR_ALWAYS,
    CONSOLE_COLOUR_NEVER,
};
void SetConsoleColourMode(ConsoleColourMode eMode);

// The escape that shows a console text attribute (bits: 1 blue, 2 green,
// 4 red, 8 bright; the same four bits << 4 for the background); 7, the
// console's normal grey, resets. Never null.
const char* ConsoleColourEscape(int iAttribute);

// Sets the colour of what is written next to stream (stdout or stderr) when
// colours are on for it; plain output is left untouched.
void SetConsoleTextAttribute(std::FILE* stream, int iAttribute);

// Non-zero when a key is waiting on standard input; never blocks.
int ConsoleKeyWaiting();
// The next key from standard input without echo, waiting for it; -1 at the end of input.
int ConsoleReadKey();

// Clears the terminal and puts the cursor home (nothing when stdout is no terminal).
void ConsoleClear();
} // namespace plat
