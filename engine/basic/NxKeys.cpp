/*
 * Keeps one list of 32-bit words per label in a process-wide cache behind a single mutex.
 * GetKeyWords fills a label from the install's key file on its first use, checks the count, stores
 * the list, and from then on copies it from the cache. The named getters are fixed label and count
 * pairs over GetKeyWords. SetKeyWords and SetEngineKeys overwrite entries directly, and
 * ResetEngineKeys empties the cache so that the next get reads the file again.
 */
#include "basic/NxKeys.h"

#include "platform/KeyFile.h"

#include <map>
#include <mutex>
#include <vector>

namespace Nx
{
const char* const KEY_RANDOM_WORDS = "engine.random.words";
const char* const KEY_DOCUMENT_SIGNATURE = "engine.document.signature";
const char* const KEY_SOUND_SIGNATURE = "engine.sound.signature";
const char* const KEY_IMAGE_SIGNATURES = "engine.image.signatures";

namespace
{
// The mutex guards every read and write of words, which is keyed by the label as a std::string.
struct KeyCache
{
    std::mutex mutex;
    std::map<std::string, std::vector<uint32_t>> words;
};

// A function-local static, so the cache is built at its first use.
KeyCache& TheCache()
{
    static KeyCache s_cache;
    return s_cache;
}

// Checks the count of a list read for a label.
bool CheckCount(const std::vector<uint32_t>& words, uint32_t uCount, const std::string& sFile,
                const char* pcLabel, std::string* psError)
{
    // psError may be null; the message names the file, the label and the count that was expected.
    if (words.size() == uCount)
        return true;
    if (psError)
        *psError = "key file \"" + sFile + "\": label \"" + pcLabel + "\" must hold " +
                   std::to_string(uCount) + (uCount == 1 ? " number" : " numbers");
    return false;
}
} // namespace

bool GetKeyWords(const char* pcLabel, uint32_t uCount, uint32_t* puOut, std::string* psError)
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    auto it = cache.words.find(pcLabel);
    if (it == cache.words.end())
    {
        std::vector<uint32_t> words;
        plat::KeyResult result = plat::ReadKeyU32List(pcLabel, words);
        // Nothing is stored on a failed read, so the next call for this label reads the file
        // again.
        if (!result)
        {
            if (psError)
                *psError = result.sMessage;
            return false;
        }
        if (!CheckCount(words, uCount, plat::GetKeyFilePath(), pcLabel, psError))
            return false;
        // Only a list that passed CheckCount is cached.
        it = cache.words.emplace(pcLabel, std::move(words)).first;
    }
    // A cached entry can still have another length, for one stored by SetKeyWords or a label asked
    // for with a different count. For example, a label cached with 3 words and asked for with
    // uCount 1 fails here; it does not hand back the first word.
    if (it->second.size() != uCount)
    {
        if (psError)
            *psError = std::string("engine key \"") + pcLabel + "\" does not hold " + std::to_string(uCount) +
                       " numbers";
        return false;
    }
    // puOut must have room for uCount words.
    for (uint32_t i = 0; i < uCount; ++i)
        puOut[i] = it->second[i];
    return true;
}

bool GetRandomWords(uint32_t auOut[3], std::string* psError)
{
    return GetKeyWords(KEY_RANDOM_WORDS, 3, auOut, psError);
}

bool GetDocumentSignature(uint32_t& uOut, std::string* psError)
{
    return GetKeyWords(KEY_DOCUMENT_SIGNATURE, 1, &uOut, psError);
}

bool GetSoundSignature(uint32_t& uOut, std::string* psError)
{
    return GetKeyWords(KEY_SOUND_SIGNATURE, 1, &uOut, psError);
}

bool GetImageSignatures(uint32_t auOut[3], std::string* psError)
{
    return GetKeyWords(KEY_IMAGE_SIGNATURES, 3, auOut, psError);
}

void SetKeyWords(const char* pcLabel, uint32_t uCount, const uint32_t* puWords)
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.words[pcLabel].assign(puWords, puWords + uCount);
}

bool SetEngineKeys(const plat::KeyFile& file, std::string* psError)
{
    struct Entry
    {
        const char* pcLabel;
        uint32_t uCount;
    };
    const Entry entries[] = {{KEY_RANDOM_WORDS, 3},
                             {KEY_DOCUMENT_SIGNATURE, 1},
                             {KEY_SOUND_SIGNATURE, 1},
                             {KEY_IMAGE_SIGNATURES, 3}};
    // All four labels are read and checked before anything is stored, so any failure leaves the
    // cache as it was.
    std::vector<std::vector<uint32_t>> found;
    for (const Entry& entry : entries)
    {
        std::vector<uint32_t> words;
        plat::KeyResult result = file.GetU32List(entry.pcLabel, words);
        if (!result)
        {
            if (psError)
                *psError = result.sMessage;
            return false;
        }
        if (!CheckCount(words, entry.uCount, file.Path(), entry.pcLabel, psError))
            return false;
        found.push_back(std::move(words));
    }
    // Each label is stored under its own lock; nothing holds the lock across all four.
    for (size_t i = 0; i < found.size(); ++i)
        SetKeyWords(entries[i].pcLabel, entries[i].uCount, found[i].data());
    return true;
}

void ResetEngineKeys()
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.words.clear();
}
} // namespace Nx
