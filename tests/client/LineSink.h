// A script message sink that keeps every line, for the script tests.
#pragma once

#include "script/CLuaState.h"

#include <string>
#include <vector>

namespace ClientTest
{
class LineSink : public Nx::CLuaEventHandler
{
public:
    void OnMessage(const char* pcText) override { lines.push_back(pcText); }
    std::vector<std::string> lines;
};
} // namespace ClientTest
