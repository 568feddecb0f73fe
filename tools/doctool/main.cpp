// doctool: converts property documents between the text form ("//NxA") and the
// scrambled binary form (".bcs"), with the engine's words from a key file.
//
//   doctool [--keys FILE | --install FOLDER] to-text   INPUT OUTPUT
//   doctool [--keys FILE | --install FOLDER] to-binary INPUT OUTPUT
//   doctool [--keys FILE | --install FOLDER] check     INPUT...
//
// The input may be in either form (and is found as the engine finds documents:
// with ".bcs" or ".cs" added). The words come from FILE, or from
// FOLDER/config/keys.cfg, or from ./config/keys.cfg.
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "platform/KeyFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: doctool [--keys FILE | --install FOLDER] to-text INPUT OUTPUT\n"
                         "       doctool [--keys FILE | --install FOLDER] to-binary INPUT OUTPUT\n"
                         "       doctool [--keys FILE | --install FOLDER] check INPUT...\n");
    return 2;
}

bool Convert(const char* pcInput, const char* pcOutput, bool bBinary)
{
    Nx::TreeNode document;
    if (!document.Load(pcInput))
    {
        std::fprintf(stderr, "doctool: cannot read the document \"%s\"\n", pcInput);
        return false;
    }
    if (!document.Save(pcOutput, bBinary))
    {
        std::fprintf(stderr, "doctool: cannot write \"%s\"\n", pcOutput);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Engine log lines (why a document did not load) go to standard error.
    Nx::LogToStream(stderr);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string sKeys;
    size_t i = 0;
    while (i + 1 < args.size() && (args[i] == "--keys" || args[i] == "--install"))
    {
        if (args[i] == "--keys")
            sKeys = args[i + 1];
        else
            plat::SetInstallFolder(args[i + 1]);
        i += 2;
    }
    if (i >= args.size())
        return Usage();
    if (!sKeys.empty())
    {
        plat::KeyFile keys;
        plat::KeyResult result = keys.Load(sKeys);
        std::string sError;
        if (!result || !Nx::SetEngineKeys(keys, &sError))
        {
            std::fprintf(stderr, "doctool: %s\n", result ? sError.c_str() : result.sMessage.c_str());
            return 1;
        }
    }
    else
    {
        uint32_t auWords[3], uSignature;
        std::string sError;
        if (!Nx::GetRandomWords(auWords, &sError) || !Nx::GetDocumentSignature(uSignature, &sError))
        {
            std::fprintf(stderr, "doctool: %s\n", sError.c_str());
            return 1;
        }
    }

    const std::string& sCommand = args[i++];
    std::vector<std::string> operands(args.begin() + long(i), args.end());
    if (sCommand == "to-text" || sCommand == "to-binary")
    {
        if (operands.size() != 2)
            return Usage();
        return Convert(operands[0].c_str(), operands[1].c_str(), sCommand == "to-binary") ? 0 : 1;
    }
    if (sCommand == "check")
    {
        if (operands.empty())
            return Usage();
        int iStatus = 0;
        for (const std::string& sInput : operands)
        {
            Nx::TreeNode document;
            bool bOk = document.Load(sInput.c_str());
            std::printf("%s: %s\n", sInput.c_str(), bOk ? "ok" : "not a readable document");
            iStatus |= bOk ? 0 : 1;
        }
        return iStatus;
    }
    std::fprintf(stderr, "doctool: unknown command \"%s\"\n", sCommand.c_str());
    return Usage();
}
