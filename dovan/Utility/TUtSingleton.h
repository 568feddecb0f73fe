// A reference-counted holder of one process-wide instance of Type. Every
// translation unit that uses the instance keeps one static holder:
//   static TUtSingleton<TNwNetwork> s_Network;
//   TUtSingleton<TNwNetwork>::Instance()->...
// The instance is made with new at the first Instance call and deleted when the
// last holder goes away at exit, so it outlives every unit that holds it.
#pragma once

template <class Type> class TUtSingleton
{
public:
    TUtSingleton() { ++s_iHolders; }
    virtual ~TUtSingleton()
    {
        if (--s_iHolders == 0)
        {
            Type* pInstance = s_pInstance;
            s_pInstance = nullptr;
            delete pInstance;
        }
    }
    TUtSingleton(const TUtSingleton&) = delete;
    TUtSingleton& operator=(const TUtSingleton&) = delete;

    static Type* Instance()
    {
        if (!s_pInstance)
            s_pInstance = new Type;
        return s_pInstance;
    }
    static int HolderCount() { return s_iHolders; }
    static bool HasInstance() { return s_pInstance != nullptr; }

private:
    // Constant-initialised: a holder built before any other static object still finds them set.
    static inline Type* s_pInstance = nullptr;
    static inline int s_iHolders = 0;
};
