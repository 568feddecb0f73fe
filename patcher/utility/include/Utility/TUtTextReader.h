// Reads a text file line by line. Paths and lines may be of any length.
#pragma once

#include <cstdio>
#include <string>

class TUtTextReader
{
public:
    TUtTextReader() : m_pFile(nullptr) {}
    ~TUtTextReader() { Close(); }
    TUtTextReader(const TUtTextReader&) = delete;
    TUtTextReader& operator=(const TUtTextReader&) = delete;

    // Keeps the path and opens it for reading; true when it opened.
    bool Open(const char* pcPath);
    void Close();

    // The next line's length, -1 at the end of the file. One carriage return or
    // line feed in front of the line is passed over, so CR LF ends give no empty
    // lines between.
    int ReadLine();
    const char* GetLine() const { return m_sLine.c_str(); }

    // Splits the kept path at its last separator ('\' or '/'): the folder up to
    // and including it, the name up to the first '.' behind it, the extension
    // behind that '.'. Outputs that are null are skipped.
    void SplitPath(std::string* psDirectory, std::string* psName, std::string* psExtension) const;
    const std::string& GetPath() const { return m_sPath; }

private:
    std::string m_sPath;
    FILE* m_pFile;
    std::string m_sLine;
};
