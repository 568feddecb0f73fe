// A small class bound by the conventions tests' own script packages: every kind
// of parameter, result, field and overload a package can carry, and counts of
// the objects built and destroyed.
#pragma once

#include <string>

class Probe
{
public:
    enum
    {
        KIND_SMALL = 3,
    };

    Probe() { ++s_iBuilt; }
    explicit Probe(int iValue) : x(iValue) { ++s_iBuilt; }
    Probe(const Probe& other) : x(other.x), s(other.s), b(other.b), u(other.u), f(other.f), id(other.id)
    {
        ++s_iBuilt;
    }
    Probe& operator=(const Probe&) = default;
    ~Probe() { ++s_iDestroyed; }

    // The oldest overload of Set, then a newer one.
    void Set(int iA, int iB) { x = iA + iB; }
    void Set(const Probe& other) { x = other.x; }

    Probe operator+(const Probe& other) const { return Probe(x + other.x); }
    const Probe Frozen() const { return *this; }
    void Touch() { ++x; }
    int Peek() const { return x; }
    int PeekTwice() const { return 2 * x; }

    // -1 for a null pointer.
    int TakePointer(const Probe* pOther) const { return pOther ? pOther->x : -1; }
    int TakeReference(const Probe& other) const { return other.x; }
    int TakeInteger(int i) const { return i; }
    bool TakeBool(bool bFlag) const { return bFlag; }
    // "(null)" for a null pointer.
    std::string TakeText(const char* pcText) const { return pcText ? pcText : "(null)"; }
    std::string TakeString(std::string sText) const { return "[" + sText + "]"; }
    int TakeDefault(int iA, int iB = 7) const { return iA * 100 + iB; }
    Probe* Self() { return this; }
    Probe* Nothing() { return nullptr; }

    int x = 0;
    short s = 0;
    unsigned char b = 0;
    unsigned int u = 0;
    float f = 0;
    int id = 42;

    static int Live() { return s_iBuilt - s_iDestroyed; }
    static inline int s_iBuilt = 0;
    static inline int s_iDestroyed = 0;
};
