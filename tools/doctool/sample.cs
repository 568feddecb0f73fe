//NxA

Root
{
	Name = "sample"
	Count = 3
	Limit = 4000000000

	Window
	{
		Title = "±ÍÃ‚"
		Size = 800 600
	}

	Position = 1.000000 2.000000 3.000000
	Tint = 0xff800040

	Layers = Int[]
	{
		1 2 3
	}

	Labels = String[]
	{
		"“ª"
		" two "
	}
}
