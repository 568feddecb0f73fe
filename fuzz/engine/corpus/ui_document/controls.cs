//NxA
Root
{
UI
{
Sound = "button"
{
Source = "button"
{
in = "click.ogg"
}
}
Skin = "main"
{
Texture = "skin.png"
Face = "Button: Enabled"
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
Button = "ok"
{
Skin = "main"
Sound = "button"
State = "Pressed"
Sticky = true
Text = "OK"
Animation Time = 0.2
}
Checkbox = "box"
{
State = "Checked"
Disabled = true
}
Slider = "volume"
{
Skin = "main"
Value = 1.5
Knob = 0.1
Color = 1.0 0.5 0.5
Animation Time = 0.5
Left = 0 10
Right = 0 210
Top = 0 50
Bottom = 0 70
}
}
}
}
}
