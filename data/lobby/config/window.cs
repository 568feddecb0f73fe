//NxA

Root
{
	Window
	{
		Title = "Lobby"
		Size = 800 600
		Full Screen = false
	}
}
