//NxA
Root
{
UI
{
Default Skin = "main"
Default Font = "wqy-zenhei 14"
Skin = "main"
{
Texture = "skin.png"
Face = "Window: Background"
{
Position = 0 0
Size = 32 32
Border = 4
}
Face = "Window: Titlebar"
{
Position = 32 0
Size = 32 32
}
Face = "Button: Enabled"
{
Position = 64 0
Size = 32 32
Border = 3
}
Face = "Button: Highlighted"
{
Position = 96 0
Size = 32 32
}
Face = "Button: Pressed"
{
Position = 128 0
Size = 32 32
}
Face = "Button: Disabled"
{
Position = 160 0
Size = 32 32
}
Face = "Checkbox: Unchecked"
{
Position = 192 0
Size = 32 32
}
Face = "Checkbox: Highlighted"
{
Position = 224 0
Size = 32 32
}
Face = "Checkbox: Checked"
{
Position = 0 32
Size = 32 32
}
Face = "Checkbox: Disabled"
{
Position = 32 32
Size = 32 32
}
Face = "Slider: Full"
{
Position = 64 32
Size = 32 32
}
Face = "Slider: Empty"
{
Position = 96 32
Size = 32 32
}
Face = "Slider: Knob"
{
Position = 128 32
Size = 32 32
}
Face = "Input"
{
Position = 160 32
Size = 32 32
Border = 3
}
Face = "Panel"
{
Position = 192 32
Size = 32 32
Border = 4
}
Face = "Down Arrow"
{
Position = 224 32
Size = 16 8
}
Face = "Generic Highlight"
{
Position = 0 64
Size = 32 32
}
Face = "Tooltip"
{
Position = 32 64
Size = 32 32
Border = 4
}
}
Layout
{
Window = "window"
{
Left = 0.05 0
Right = 0.95 0
Top = 0.05 0
Bottom = 0.95 0
Skin = "main"
Titlebar Height = 24
Text = "Every widget"
Font = "wqy-zenhei 14"
Area = "area"
{
Left = 0.02 0
Right = 0.3 0
Top = 0.02 0
Bottom = 0.2 0
Highlight = "highlight"
{
Color = 1.0 0.5 0.25 0.5
}
}
Picture = "picture"
{
Left = 0.35 0
Right = 0.5 0
Top = 0.02 0
Bottom = 0.2 0
Texture = "skin.png"
Skin = "main"
Face = "Panel"
}
SubPicture = "subpicture"
{
Left = 0.55 0
Right = 0.95 0
Top = 0.02 0
Bottom = 0.2 0
Skin = "main"
Face = "Panel"
Label = "label"
{
Text = "中文 label"
Font = "wqy-zenhei 14"
Color = 1.0 1.0 0.0
Alignment = "Center"
}
}
Text Area = "text area"
{
Left = 0.02 0
Right = 0.45 0
Top = 0.25 0
Bottom = 0.55 0
Style = "Chat"
Font = "wqy-zenhei 14"
Linespacing = 1.25
}
Input = "input"
{
Left = 0.5 0
Right = 0.95 0
Top = 0.25 0
Bottom = 0.32 0
Skin = "main"
Face = "Input"
Font = "wqy-zenhei 14"
Text = "输入"
MaxText = 32
History Size = 4
History
{
hello
你好
}
}
Input = "password"
{
Left = 0.5 0
Right = 0.95 0
Top = 0.34 0
Bottom = 0.41 0
Skin = "main"
Face = "Input"
Font = "wqy-zenhei 14"
MaxText = 16
Encrypt = true
}
Menu = "menu"
{
Left = 0.5 0
Right = 0.7 0
Top = 0.45 0
Bottom = 0.52 0
Skin = "main"
Text = "Menu"
Font = "wqy-zenhei 14"
Entries = String[]
{
"One"
"Two"
}
}
List = "list"
{
Left = 0.75 0
Right = 0.95 0
Top = 0.45 0
Bottom = 0.52 0
Skin = "main"
Text = "Red"
Font = "wqy-zenhei 14"
Entries = String[]
{
"Red"
"Green"
}
}
Frame = "frame"
{
Left = 0.02 0
Right = 0.45 0
Top = 0.6 0
Bottom = 0.95 0
Slider = "slider"
{
Left = 0.05 0
Right = 0.95 0
Top = 0.1 0
Bottom = 0.3 0
Skin = "main"
Value = 0.5
Knob = 0.1
}
Button = "button"
{
Left = 0.05 0
Right = 0.45 0
Top = 0.4 0
Bottom = 0.7 0
Skin = "main"
Text = "OK"
Font = "wqy-zenhei 14"
}
Checkbox = "checkbox"
{
Left = 0.55 0
Right = 0.95 0
Top = 0.4 0
Bottom = 0.7 0
Skin = "main"
Text = "Check"
Font = "wqy-zenhei 14"
}
Movie Clip = "movie clip"
{
Left = 0.05 0
Right = 0.3 0
Top = 0.75 0
Bottom = 0.95 0
Source = "clip.png"
Dimension = 2 2
Frame = 4
Interval = 0.1
Loop = true
}
Shaded Area = "shaded area"
{
Left = 0.4 0
Right = 0.6 0
Top = 0.75 0
Bottom = 0.95 0
Texture 0 = "skin.png"
}
}
Context = "context"
{
}
}
}
}
}
