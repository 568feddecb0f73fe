//NxA
Root
{
Layout
{
Frame = "f"
{
Movie Clip = "clip"
{
Source = "sheet.png"
Dimension = 4 4
Frame = 8
Interval = 0
Loop = true
Reverse = true
}
Shaded Area = "shade"
{
Shader = "glow"
Texture 0 = "a.png"
Texture 7 = "b.png"
Texture 8 = "c.png"
}
}
}
}
