// Small operating-system and runtime services: sleeping, random draws,
// starting programs, the registry's string values, console keys and text
// alignment, message boxes and debugger output, the clipboard, backups and
// appending one file to another. None of them goes through a shell.
#pragma once

#include "Utility/TUtString.h"

#include <string>

// A started process (its id); 0 for none.
typedef long TUtProcessHandle;

void TUtSleep(unsigned int uMilliseconds);
// Sleeps truncate(seconds * 1000) milliseconds; nothing for a negative time.
void TUtSleepSeconds(float fSeconds);

// Every draw is one TUtRand15 (0..32767).
// low + truncate(draw / 32768 * (high - low) + 0.5): low and high come half as
// often as each value between them.
int TUtRandomInt(int iLow, int iHigh);
// In [low, high).
float TUtRandomFloat(float fLow, float fHigh);
// True with probability p.
bool TUtRandomChance(float fP);

// floor(log2(value)) + 1; the value must be at least 1.
int TUtBitLength(int iVal);

// Starts program with the arguments of the null-terminated array args (null:
// none), each handed over as it is, in workDir (null: the caller's folder).
// There is no console window to create here; newConsole is accepted for the
// callers' sake. Returns the process, or 0 when it did not start.
TUtProcessHandle TUtCreateProcess(const char* pcProgram, char** ppcArgs, bool bNewConsole,
                                  const char* pcWorkDir);
// Splits the command line at blanks (no quoting): the first token is the
// program, the rest (at most 127, each shorter than 255 bytes) its arguments.
// A longer list or argument is refused with an error report.
TUtProcessHandle TUtLaunch(const char* pcCommandLine, bool bNewConsole);
// Waits for a started process (or, with wait false, looks whether it ended)
// and gives its exit code; true once it has ended.
bool TUtWaitProcess(TUtProcessHandle hProcess, bool bWait, int* piExitCode);

// The value's text from the install's registry file. False, out unchanged,
// when the key or the value is missing or the value has 256 bytes or more.
bool TUtRegReadString(const char* pcSubKey, const char* pcValueName, TUtString& sOut);

// dst[i] = src[i] +/- the decimal digit of digitKey at i mod its length
// (modulo 256); false for null pointers, a count below 1 or an empty key.
bool TUtShiftBytes(unsigned char* pDst, const unsigned char* pSrc, int iCount, const char* pcDigitKey);
bool TUtUnshiftBytes(unsigned char* pDst, const unsigned char* pSrc, int iCount, const char* pcDigitKey);

// The backup stamp "_MM_DD__hh_mm_ss" of now.
TUtString TUtBackupStamp();
// In workDir, tar czf archiveBase + stamp + ".tgz" what (what split at
// blanks), then the current folder becomes backDir. Logged to debug_out.
void TUtBackupTar(TUtString sWorkDir, TUtString sWhat, TUtString sArchiveBase, TUtString sBackDir);
// Copies the file source into a new folder dirBase + stamp.
void TUtBackupCopy(TUtString sSource, TUtString sDirBase);
// Appends the bytes of src to dest; false unless both exist and every byte was written.
bool TUtAppendFile(TUtString sDest, TUtString sSrc);

// Keys of the console: whether one waits, the next one (waiting, no echo),
// and the next one when one waits, else 0.
int TUtKbHit();
int TUtGetCh();
int TUtGetKey();
// Clears the terminal; 0.
int TUtClearScreen();
// One line from standard input, at most 127 bytes (the line feed included
// when it fits); empty at the end of input.
TUtString TUtReadLine();

// Blanks in front of a text of length in width: mode 1 centres, 2 aligns right, others left.
int TUtPadAmount(int iWidth, int iLength, int iMode);
TUtString TUtRepeatChar(const char* pcChar, int iCount);
// The text padded to width; with cut a longer text keeps its first width bytes.
TUtString& TUtAlignText(TUtString& sOut, int iWidth, TUtString sText, int iMode, bool bCut);

// Shows the text under the caption and waits until it is closed; true.
bool TUtMessageBox(const char* pcText, const char* pcCaption);
// To the debugger's output, when one listens.
void TUtOutputDebugString(const char* pcText);
// Standard error goes to path from now on.
bool TUtRedirectStderr(const char* pcPath);

bool TUtSetClipboardText(const char* pcText);
bool TUtGetClipboardText(std::string& sOut);

// The sizes of the basic types, to debug_out.
void TUtPrintTypeSizes();
