#include "scene/NxCamera.h"

#include "basic/NxTreeNode.h"

namespace Nx
{
void Camera::Update()
{
    m_scaledRange.Set(m_range.x * m_fWorldScale, m_range.y * m_fWorldScale, m_range.z);
}

void Camera::SetScaledRange(const Vector3f& range)
{
    m_range.Set(range.x / m_fWorldScale, range.y / m_fWorldScale, range.z);
}

void Camera::WriteProperties(TreeNode* pEntry)
{
    pEntry->AddChild("Range")->Value().SetFloat3(m_range);
}

bool Camera::ReadProperty(const TreeNode* pEntry)
{
    if (!pEntry->Name().IsEqualNoCase("Range"))
        return false;
    if (pEntry->Value().IsFloat3())
        pEntry->Value().GetFloat3(m_range);
    return true;
}
} // namespace Nx
