// Directional and point lights: derived parameters, setters, the cull into
// the scene's light list, and their document keys.
#include "SceneSupport.h"

#include "basic/NxTreeNode.h"
#include "scene/NxLight.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NxTest;
using namespace Nx;

namespace
{
// Compares channel by channel with gtest's four-ULP float check. The actual colour comes as a
// pointer because the light's Params getters hand out pointers.
void ExpectColor(const Color4f& expected, const Color4f* pActual)
{
    EXPECT_FLOAT_EQ(expected.r, pActual->r);
    EXPECT_FLOAT_EQ(expected.g, pActual->g);
    EXPECT_FLOAT_EQ(expected.b, pActual->b);
    EXPECT_FLOAT_EQ(expected.a, pActual->a);
}

// Builds a core, then a camera at the origin looking along +Y with +Z up, with a 90 degree field
// of view, near 0.3 and far 100. Its frustum is what Lit culls against, so a lamp at y = 10 lies
// inside it and the one at y = -50 does not.
class LightTest : public CoreFixture
{
protected:
    LightTest()
    {
        MakeCore();
        Matrix44 view, projection;
        view.SetLookAt(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        projection.SetPerspective(90, 1, 0.3f, 100);
        view.Multiply(projection, m_viewProjection);
        m_frustum.SetFromMatrix(m_viewProjection);
    }
    // pcType must name a class that really is T, because the cast is not checked. A null from
    // CreateChild stays null through it, which the tests assert against.
    template <typename T> T* Add(const char* pcType, const char* pcName, Object* pParent = nullptr)
    {
        return static_cast<T*>((pParent ? pParent : &GetScene())->CreateChild(pcType, pcName));
    }
    // The lights in the list after an update and a cull.
    std::vector<ILight*> Lit()
    {
        // The update comes first so world transforms and derived light parameters are current
        // before the cull reads them.
        GetScene().UpdateScene();
        GetScene().Cull(m_frustum);
        std::vector<ILight*> v;
        for (const ILight::Entry& e : GetScene().GetLights())
            v.push_back(e.pLight);
        return v;
    }
    Matrix44 m_viewProjection;
    Frustum m_frustum;
};
} // namespace

TEST_F(LightTest, DerivedParameters)
{
    DirectionalLight* pSun = Add<DirectionalLight>("Directional Light", "sun");
    ASSERT_NE(nullptr, pSun);
    // With brightness 2, a diffuse of 0.5 comes out as 1 in the params. Ambient stays black but
    // carries the brightness in its alpha, and specular reads 2 × 1.
    pSun->SetBrightness(2);
    pSun->SetDiffuse(Color3f(0.5f, 0.5f, 0.5f));
    ExpectColor(Color4f(1, 1, 1, 1), pSun->GetParams().GetDiffuse());
    ExpectColor(Color4f(0, 0, 0, 2), pSun->GetParams().GetAmbient());
    ExpectColor(Color4f(2, 2, 2, 1), pSun->GetParams().GetSpecular());
    EXPECT_EQ(nullptr, pSun->GetParams().GetAttenuation());
    EXPECT_EQ(ILight::TYPE_DIRECTIONAL, pSun->GetParams().GetType());

    // The parent's scale of 2 reaches the lamp's params. The expected attenuation x of 20 is twice
    // a range of 10, and diffuse alpha carries the same 20. A quarter turn about Z takes the
    // lamp's +Y onto -X, its direction.
    Object* pRig = GetScene().CreateChild("Object", "rig");
    pRig->SetRelativeScale(2);
    PointLight* pLamp = Add<PointLight>("Point Light", "lamp", pRig);
    pLamp->SetRelativeRotation(Quaternion(Vector3f(0, 0, 1), 1.5707964f));
    GetScene().UpdateScene();
    ExpectColor(Color4f(1, 1, 1, 20), pLamp->GetParams().GetDiffuse());
    ExpectColor(Color4f(1, 1, 1, 2), pLamp->GetParams().GetSpecular());
    ExpectNear(Vector3f(20, 2, 0), *pLamp->GetParams().GetAttenuation());
    ExpectNear(Vector3f(-1, 0, 0), *pLamp->GetParams().GetDirection());
    EXPECT_EQ(ILight::TYPE_POINT, pLamp->GetParams().GetType());

    // A power of 0.5 reads back as 1, while NaN is kept as it is. The power lands in attenuation y
    // and specular alpha unscaled, but the range is scaled: SetRange(5) under scale 2 gives 10.
    pLamp->SetPower(0.5f);
    EXPECT_EQ(1.0f, pLamp->GetPower());
    pLamp->SetPower(3.0f);
    EXPECT_EQ(3.0f, pLamp->GetParams().GetAttenuation()->y);
    EXPECT_EQ(3.0f, pLamp->GetParams().GetSpecular()->a);
    pLamp->SetPower(NAN);
    EXPECT_TRUE(std::isnan(pLamp->GetPower()));
    pLamp->SetRange(5);
    EXPECT_EQ(10.0f, pLamp->GetParams().GetAttenuation()->x);
}

TEST_F(LightTest, WhichLightsReachTheList)
{
    Object* pHidden = GetScene().CreateChild("Object", "hidden group"); // invisible on its first pass
    DirectionalLight* pSun = Add<DirectionalLight>("Directional Light", "sun", pHidden);
    DirectionalLight* pDark = Add<DirectionalLight>("Directional Light", "dark");
    pDark->SetDiffuse(Color3f(0, 0, 0));
    pDark->SetSpecular(Color3f(5, 5, 5));
    PointLight* pLamp = Add<PointLight>("Point Light", "lamp");
    pLamp->SetRelativePosition(Vector3f(0, 10, 0));
    PointLight* pBehind = Add<PointLight>("Point Light", "behind");
    pBehind->SetRelativePosition(Vector3f(0, -50, 0));
    PointLight* pNoRange = Add<PointLight>("Point Light", "no range");
    pNoRange->SetRelativePosition(Vector3f(0, 10, 0));
    pNoRange->SetRange(0);
    Object* pFlat = GetScene().CreateChild("Object", "flat");
    pFlat->SetRelativeScale(0);
    PointLight* pScaledAway = Add<PointLight>("Point Light", "scaled away", pFlat);
    pScaledAway->SetRelativePosition(Vector3f(0, 10, 0));
    PointLight* pBlack = Add<PointLight>("Point Light", "black");
    pBlack->SetRelativePosition(Vector3f(0, 10, 0));
    pBlack->SetDiffuse(Color3f(0, 0, 0));
    pBlack->SetSpecular(Color3f(9, 9, 9));

    // The entries point at each light's Params, hence the cast addresses in the expected list.
    // Excluded are: dark (black diffuse, specular notwithstanding), behind (outside the frustum),
    // no range (range 0), scaled away (zero parent scale) and black.
    Lit(); // the scene's own first pass
    // A lit directional light is in the list even under an invisible parent.
    EXPECT_EQ(std::vector<ILight*>({const_cast<DirectionalLight::Params*>(&pSun->GetParams()),
                                    const_cast<PointLight::Params*>(&pLamp->GetParams())}),
              Lit());
    // A NaN colour counts as lit.
    pDark->SetAmbient(Color3f(NAN, 0, 0));
    // The NaN ambient alone brings dark in, making three.
    EXPECT_EQ(3u, Lit().size());
}

TEST_F(LightTest, DocumentKeys)
{
    Nx::TreeNode doc;
    ASSERT_TRUE(doc.ReadText(Nx::String("Scene\n{\n  Point Light = \"lamp\"\n  {\n"
                                        "    Diffuse = 0.5 0.25 1.0\n    Brightness = 2\n    Range = 4.0\n"
                                        "    Power = 0.25\n    Ambient = \"not a colour\"\n  }\n}\n")));
    ASSERT_TRUE(GetScene().Load(doc, false));
    PointLight* pLamp = static_cast<PointLight*>(GetScene().FindChild("lamp", false));
    ASSERT_NE(nullptr, pLamp);
    EXPECT_FLOAT_EQ(0.25f, pLamp->GetDiffuse().g);
    EXPECT_EQ(2.0f, pLamp->GetBrightness());
    EXPECT_EQ(4.0f, pLamp->GetRange());
    // Power 0.25 from the document reads back as 1, like the setter's 0.5.
    EXPECT_EQ(1.0f, pLamp->GetPower());
    // "Ambient" as a String is not the light's: it names a child of an unknown type.
    EXPECT_EQ(0.0f, pLamp->GetAmbient().r);
    EXPECT_EQ(0u, pLamp->GetChildCount());

    Nx::TreeNode saved;
    ASSERT_TRUE(pLamp->Save(saved));
    // Save appends one entry named after the light type. Its nine keys come out in this fixed
    // order, transform first and then the light's own.
    const Nx::TreeNode* pEntry = saved.ElementAt(0);
    EXPECT_STREQ("Point Light", pEntry->Name().c_str());
    const char* apcKeys[] = {"Position", "Rotation",   "Scale", "Ambient", "Diffuse",
                             "Specular", "Brightness", "Range", "Power"};
    ASSERT_EQ(9u, pEntry->Count());
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_STREQ(apcKeys[i], pEntry->ElementAt(i)->Name().c_str());
}
