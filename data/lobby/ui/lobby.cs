//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "Lobby Frame"
		{
			Left = 0.500000 -240.000000
			Top = 0.500000 -200.000000
			Right = 0.500000 240.000000
			Bottom = 0.500000 200.000000
			SubPicture = "Lobby Background"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Window: Background"
				Receives Events = false
			}
			Label = "Title Label"
			{
				Left = 0.000000 20.000000
				Top = 0.000000 8.000000
				Right = 1.000000 -20.000000
				Bottom = 0.000000 32.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "ÓÎÏ·´óÌü"
			}
			Button = "Quit Button"
			{
				Left = 1.000000 -92.000000
				Top = 0.000000 8.000000
				Right = 1.000000 -20.000000
				Bottom = 0.000000 34.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "ÍË³ö"
			}
			Label = "Name Label"
			{
				Left = 0.000000 20.000000
				Top = 0.000000 44.000000
				Right = 0.500000 0.000000
				Bottom = 0.000000 68.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
			}
			Label = "Level Label"
			{
				Left = 0.500000 0.000000
				Top = 0.000000 44.000000
				Right = 1.000000 -20.000000
				Bottom = 0.000000 68.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
			}
			Label = "Money Label"
			{
				Left = 0.000000 20.000000
				Top = 0.000000 72.000000
				Right = 1.000000 -20.000000
				Bottom = 0.000000 96.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
			}
			Frame = "Room List"
			{
				Left = 0.000000 20.000000
				Top = 0.000000 110.000000
				Right = 1.000000 -20.000000
				Bottom = 1.000000 -20.000000
			}
			Button = "Room Button Model"
			{
				Left = 0.000000 20.000000
				Top = 0.000000 110.000000
				Right = 1.000000 -20.000000
				Bottom = 0.000000 142.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Alpha = 0.000000
				Receives Events = false
			}
		}
	}
}
