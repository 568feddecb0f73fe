// oggtone: writes a sine tone as an Ogg Vorbis file (libvorbisenc), for trying
// the engine's sounds without keeping sound files in the tree.
//
//   oggtone [--channels N] [--rate HZ] [--seconds S] [--frequency HZ]
//           [--amplitude A] [--noise A] OUTPUT
#include "testkit/OggTone.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Every argument error ends main through here, so a bad command line always exits with code 2
// after printing the synopsis to stderr.
int Usage()
{
    std::fprintf(stderr, "usage: oggtone [--channels N] [--rate HZ] [--seconds S] [--frequency HZ] "
                         "[--amplitude A] [--noise A] OUTPUT\n");
    return 2;
}

// Accepts s only when strtod consumes all of it and the value lies in [dMin, dMax]. The negated
// range test also refuses NaN, because every comparison with NaN is false. For example, "44100"
// against 8000..192000 gives 44100, but "44100x" leaves *pEnd on 'x' and fails. The empty test is
// needed because strtod on "" stops at the terminator and would pass the *pEnd check.
bool ParseNumber(const std::string& s, double dMin, double dMax, double& dOut)
{
    char* pEnd = nullptr;
    double d = std::strtod(s.c_str(), &pEnd);
    if (s.empty() || *pEnd || !(d >= dMin && d <= dMax))
        return false;
    dOut = d;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    dvtest::ToneSettings shape;
    size_t i = 0;
    // Options come in key/value pairs, and the loop stops once fewer than two words remain. On a
    // correct command line exactly one word, OUTPUT, is then left at index i.
    for (; i + 1 < args.size(); i += 2)
    {
        double d = 0;
        const std::string& sKey = args[i];
        const std::string& sValue = args[i + 1];
        // The count is parsed as a double and truncated, so "2.5" gives 2 channels.
        if (sKey == "--channels" && ParseNumber(sValue, 1, 255, d))
            shape.iChannels = int(d);
        else if (sKey == "--rate" && ParseNumber(sValue, 8000, 192000, d))
            shape.lRate = long(d);
        else if (sKey == "--seconds" && ParseNumber(sValue, 0.001, 600, d))
            shape.dSeconds = d;
        else if (sKey == "--frequency" && ParseNumber(sValue, 1, 20000, d))
            shape.dFrequency = d;
        else if (sKey == "--amplitude" && ParseNumber(sValue, 0, 1, d))
            shape.dAmplitude = d;
        else if (sKey == "--noise" && ParseNumber(sValue, 0, 1, d))
            shape.dNoise = d;
        else
            return Usage();
    }
    // With "--rate 8000 out.ogg", i ends at 2 and size is 3, so the command passes. A bare "--rate
    // 8000" ends with i = 2 and size 2 and fails, and an empty command line (i = 0, size 0) fails
    // too.
    if (i + 1 != args.size())
        return Usage();
    // An empty buffer is read as the encoder refusing this channel count and rate together.
    std::vector<uint8_t> bytes = dvtest::MakeOggTone(shape);
    if (bytes.empty())
    {
        std::fprintf(stderr, "oggtone: the encoder refuses %d channels at %ld Hz\n", shape.iChannels,
                     shape.lRate);
        return 1;
    }
    std::FILE* pFile = std::fopen(args[i].c_str(), "wb");
    bool bOk = pFile && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // A failing fclose also counts as a write failure, since buffered bytes may reach the file
    // only at close.
    if (pFile && std::fclose(pFile) != 0)
        bOk = false;
    if (!bOk)
    {
        std::fprintf(stderr, "oggtone: cannot write \"%s\"\n", args[i].c_str());
        return 1;
    }
    return 0;
}
