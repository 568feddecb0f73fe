//NxA
Root
{
UI
{
Default Font = "Sans 12"
Skin = "main"
{
Texture = "skin.png"
Face = "Window: Background"
{
Position = 0 0
Size = 32 32
Border = 4
}
Face = "Down Arrow"
{
Position = 32 0
Size = 16 8
}
}
Layout
{
Window = "panel"
{
Left = 0 100
Top = 0 100
Right = 0 420
Bottom = 0 340
Skin = "main"
Titlebar Height = 300
Resizeable = false
Text = "Title"
Menu = "menu"
{
Entries
{
3028 = 1
Blue = 1
blue = 1
}
Menu = "Button: Pressed"
}
List = "list"
{
Skin = "main"
Text = "Red"
Alignment = "Right"
Entries = String[]
{
"Red"
"red"
"Red"
}
}
}
Context = "ctx"
{
Alpha = 1
}
}
}
}
