// The engine's words from the install's key file (config/keys.cfg): the random
// generator's three fixed words and the signature words of binary documents and
// wrapped sounds. They are read at first use; a missing or malformed entry
// gives a failure and a message naming the file and the label.
#pragma once

#include <cstdint>
#include <string>

namespace plat
{
class KeyFile;
}

namespace Nx
{
extern const char* const KEY_RANDOM_WORDS;       // three numbers
extern const char* const KEY_DOCUMENT_SIGNATURE; // one number
extern const char* const KEY_SOUND_SIGNATURE;    // one number
extern const char* const KEY_IMAGE_SIGNATURES;   // three numbers: wrapped-image variants 1 to 3

// uCount numbers under a label (1 for a single word). Read from the install's
// key file once and kept; a failed read is tried again at the next call.
bool GetKeyWords(const char* pcLabel, uint32_t uCount, uint32_t* puOut, std::string* psError = nullptr);

bool GetRandomWords(uint32_t auOut[3], std::string* psError = nullptr);
bool GetDocumentSignature(uint32_t& uOut, std::string* psError = nullptr);
bool GetSoundSignature(uint32_t& uOut, std::string* psError = nullptr);
bool GetImageSignatures(uint32_t auOut[3], std::string* psError = nullptr);

// Sets the words of a label directly (tools that read another key file, tests).
void SetKeyWords(const char* pcLabel, uint32_t uCount, const uint32_t* puWords);
// Takes every engine word from this file; false with the message of the first
// label that is missing or malformed.
bool SetEngineKeys(const plat::KeyFile& file, std::string* psError = nullptr);
// Forgets every word: the next use reads the install's key file again.
void ResetEngineKeys();
} // namespace Nx
