//NxA
Root
{
LoadSkin = "../x"
Layout
{
Area = "a"
{
Area = "a"
{
Tooltip = 12
}
Frame = "b"
}
}
}
