// A bound callable: an object with one of its member functions, or a plain
// function. Small, copied by value and stored in engine arrays and hashes (it
// is trivially copyable, so it moves bitwise). Calling an empty delegate is a
// programming error: test it first when it may be empty.
#pragma once

#include <cstring>
#include <type_traits>

namespace fastdelegate
{
template <typename Signature> class FastDelegate;

template <typename R, typename... A> class FastDelegate<R(A...)>
{
    // Room for any member-function pointer of a single- or multiple-inheritance
    // class (two machine words here) or a plain function pointer.
    typedef void (FastDelegate::*AnyMember)();
    enum
    {
        FUNCTION_BYTES = sizeof(AnyMember) > sizeof(void (*)()) ? sizeof(AnyMember) : sizeof(void (*)())
    };
    typedef R (*Invoker)(const FastDelegate&, A...);

public:
    FastDelegate() = default;
    template <typename T, typename M> FastDelegate(T* pObject, M pMember) { bind(pObject, pMember); }
    FastDelegate(R (*pFunction)(A...)) { bind(pFunction); }

    // The object may be of a class derived from the member's class.
    template <typename X, typename Y> void bind(Y* pObject, R (X::*pMember)(A...))
    {
        BindMember<X, R (X::*)(A...)>(static_cast<X*>(pObject), pMember);
    }
    template <typename X, typename Y> void bind(const Y* pObject, R (X::*pMember)(A...) const)
    {
        BindMember<const X, R (X::*)(A...) const>(static_cast<const X*>(pObject), pMember);
    }
    // Binding a null function leaves the delegate empty.
    void bind(R (*pFunction)(A...))
    {
        clear();
        if (!pFunction)
            return;
        std::memcpy(m_acFunction, &pFunction, sizeof(pFunction));
        m_pfnInvoke = &InvokeFunction;
    }

    void clear()
    {
        m_pObject = nullptr;
        m_pfnInvoke = nullptr;
        std::memset(m_acFunction, 0, sizeof(m_acFunction));
    }
    bool empty() const { return m_pfnInvoke == nullptr; }
    bool operator!() const { return empty(); }
    explicit operator bool() const { return !empty(); }

    R operator()(A... args) const { return m_pfnInvoke(*this, static_cast<A>(args)...); }

    bool operator==(const FastDelegate& other) const
    {
        return m_pObject == other.m_pObject && m_pfnInvoke == other.m_pfnInvoke &&
               std::memcmp(m_acFunction, other.m_acFunction, sizeof(m_acFunction)) == 0;
    }
    bool operator!=(const FastDelegate& other) const { return !(*this == other); }

    const void* GetObject() const { return m_pObject; }

private:
    template <typename T, typename M> void BindMember(T* pObject, M pMember)
    {
        static_assert(sizeof(M) <= FUNCTION_BYTES, "member-function pointer larger than the delegate holds");
        clear();
        if (!pMember)
            return;
        m_pObject = const_cast<void*>(static_cast<const void*>(pObject));
        std::memcpy(m_acFunction, &pMember, sizeof(M));
        m_pfnInvoke = &InvokeMember<T, M>;
    }

    template <typename T, typename M> static R InvokeMember(const FastDelegate& d, A... args)
    {
        M pMember;
        std::memcpy(&pMember, d.m_acFunction, sizeof(M));
        return (static_cast<T*>(d.m_pObject)->*pMember)(static_cast<A>(args)...);
    }
    static R InvokeFunction(const FastDelegate& d, A... args)
    {
        R (*pFunction)(A...);
        std::memcpy(&pFunction, d.m_acFunction, sizeof(pFunction));
        return pFunction(static_cast<A>(args)...);
    }

    void* m_pObject = nullptr;
    Invoker m_pfnInvoke = nullptr;
    alignas(void*) unsigned char m_acFunction[FUNCTION_BYTES] = {};
};

template <typename X, typename Y, typename R, typename... A>
FastDelegate<R(A...)> MakeDelegate(Y* pObject, R (X::*pMember)(A...))
{
    return FastDelegate<R(A...)>(pObject, pMember);
}

template <typename X, typename Y, typename R, typename... A>
FastDelegate<R(A...)> MakeDelegate(const Y* pObject, R (X::*pMember)(A...) const)
{
    return FastDelegate<R(A...)>(pObject, pMember);
}

template <typename R, typename... A> FastDelegate<R(A...)> MakeDelegate(R (*pFunction)(A...))
{
    return FastDelegate<R(A...)>(pFunction);
}
} // namespace fastdelegate
