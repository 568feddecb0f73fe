//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "PlayerMenu Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 0.000000 92.000000
			Bottom = 0.000000 32.000000
			Alpha = 0.000000
			SubPicture = "Menu Back"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Window: Background"
				Receives Events = false
			}
			Button = "AddFriend Button"
			{
				Left = 0.000000 3.000000
				Top = 0.000000 3.000000
				Right = 1.000000 -3.000000
				Bottom = 1.000000 -3.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "¼ÓÎªºÃÓÑ"
			}
		}
	}
}
