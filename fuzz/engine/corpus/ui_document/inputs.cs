//NxA
Root
{
UI
{
Skin = "main"
{
Texture = "skin.png"
Face = "Input"
{
Position = 0 0
Size = 16 16
Border = 3
}
}
Layout
{
Frame = "f"
{
Input = "chat line"
{
Left = 0 10
Right = 0 210
Top = 0 10
Bottom = 0 30
Skin = "main"
Face = "Input"
Font = "Sans 12"
Text = "a line longer than its limit"
MaxText = 12
Selection Color = 0.2 0.4 0.6 0.5
History Size = 3
History
{
one
TWO
two
three
four
}
}
Input = "password"
{
History Size = 2
History
{
kept
}
Text = "secret"
Encrypt = true
}
Text Area = "chat"
{
Left = 0 10
Right = 0 210
Top = 0 40
Bottom = 0 140
Style = "Chat"
Style = 5
Linespacing = 1.5
Font = "Sans 12"
Tags = 2
}
Text Area = "notices"
{
Style = "Normal"
Linespacing = -1
}
}
}
}
}
