//NxA
Root
{
UI
{
Default Skin = "main"
Skin = "main"
{
Texture = "skin.png"
Face = "Tooltip"
{
Position = 0 0
Size = 32 32
Border = 4
}
}
Layout
{
Frame = "panel"
{
Left = 0 10
Right = 0 300
Top = 0 10
Bottom = 0 200
Culling = true
SubPicture = "back"
{
Skin = "main"
Face = "Tooltip"
Angle = 0.5
HotPoint = 4 4
Label = "caption"
{
Text = "Hello"
Font = "Sans 12"
Alignment = "Right"
Shadow = true
Tags = 2
}
}
Picture = "icon"
{
Texture = "icon.png"
Ignore Alpha = true
Left = 0 -50
}
Highlight = "glow"
{
Color = 1.0 0.5 0.25 0.5
}
}
}
}
}
