// Anything that belongs to an application: systems, stub managers and child
// applications know the application they are registered with. The link is
// set and cleared by the application; it never owns anything.
#pragma once

class TDsApp;

class TDsAppChild
{
public:
    explicit TDsAppChild(TDsApp* pParentApp = nullptr) : m_pParentApp(pParentApp) {}
    virtual ~TDsAppChild();
    TDsAppChild(const TDsAppChild&) = delete;
    TDsAppChild& operator=(const TDsAppChild&) = delete;

    TDsApp* GetParentApp() const { return m_pParentApp; }
    void SetParentApp(TDsApp* pParentApp) { m_pParentApp = pParentApp; }

private:
    TDsApp* m_pParentApp;
};
