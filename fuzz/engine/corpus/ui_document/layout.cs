//NxA
Root
{
UI
{
Default Skin = "main"
Tooltip Delay = 0.5
Skin = "main"
{
Texture = "skin.png"
Face = "Button"
{
Position = 32 64
Size = 16 8
Border = 2
}
}
Layout
{
Frame = "panel"
{
Left = 0.5 -100
Right = 0.5 100
Top = 0 20
Bottom = 0 220
Alpha = 0.75
Tooltip = "tip"
Layer = 2
Area = "inner"
{
Left = 0 -1e38
Right = 1 1e38
Culling = true
}
}
}
}
}
