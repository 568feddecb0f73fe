//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "progress2"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 1.000000 0.000000
			Alpha = 0.000000
			SubPicture = "Shade"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Shade"
				Receives Events = false
			}
			Window = "progress_window"
			{
				Left = 0.500000 -160.000000
				Top = 0.500000 -40.000000
				Right = 0.500000 160.000000
				Bottom = 0.500000 40.000000
				Skin = "Lobby"
				Titlebar Height = 0
				Moveable = false
				Resizeable = false
				Receives Events = false
				Label = "progress_lb"
				{
					Left = 0.000000 12.000000
					Top = 0.000000 0.000000
					Right = 1.000000 -12.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Alignment = "Center"
					Receives Events = false
				}
			}
		}
	}
}
