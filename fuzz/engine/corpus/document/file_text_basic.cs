//NxA

Root
{
	Name = "x"
	Pos = 1 2 3 // c
	List = Int[]
	{
		1 2 3
	}
	Child
	{
		A = true
	}
}
