//NxA

Root
{
	S = String[]
	{
		"a"
		""
	}
	C = 0xff8000ff
	F = Float4[]
	{
		0 0 1
	}
}