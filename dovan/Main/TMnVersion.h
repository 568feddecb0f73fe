// The program's version record: four numbers and a comment, copied member by
// member.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class TMnVersion
{
public:
    TMnVersion() = default;
    TMnVersion(int32_t iMajor, int32_t iMinor, int32_t iBuild, int32_t iRevision, const char* pcComment)
        : m_iMajor(iMajor), m_iMinor(iMinor), m_iBuild(iBuild), m_iRevision(iRevision), m_sComment(pcComment)
    {
    }
    // A copy takes all four numbers and the comment together.
    TMnVersion(const TMnVersion&) = default;
    TMnVersion& operator=(const TMnVersion&) = default;
    virtual ~TMnVersion() = default;

    // "major.minor.build.revision" in decimal.
    TUtString GetText() const
    {
        TUtString s;
        s.Format("%d.%d.%d.%d", m_iMajor, m_iMinor, m_iBuild, m_iRevision);
        return s;
    }

    int32_t m_iMajor = 0;
    int32_t m_iMinor = 0;
    int32_t m_iBuild = 0;
    int32_t m_iRevision = 0;
    TUtString m_sComment;
};
