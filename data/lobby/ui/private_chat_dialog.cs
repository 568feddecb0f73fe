//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Window = "Private_Chat_Dialog_Window"
		{
			Left = 0.500000 -180.000000
			Top = 0.500000 -150.000000
			Right = 0.500000 180.000000
			Bottom = 0.500000 150.000000
			Alpha = 0.000000
			Titlebar Height = 24
			Skin = "Lobby"
			Font = "Global 15"
			Text = "Ë½ÁÄ"
			Label = "Title_Label"
			{
				Left = 0.000000 8.000000
				Top = 0.000000 0.000000
				Right = 1.000000 -32.000000
				Bottom = 0.000000 24.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Button = "window_close_bt"
			{
				Left = 1.000000 -26.000000
				Top = 0.000000 3.000000
				Right = 1.000000 -6.000000
				Bottom = 0.000000 21.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Text Area = "Chat_area"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 30.000000
				Right = 1.000000 -28.000000
				Bottom = 1.000000 -70.000000
				Font = "Global 15"
				Style = "Chat"
			}
			Slider = "list_slider"
			{
				Left = 1.000000 -24.000000
				Top = 0.000000 30.000000
				Right = 1.000000 -10.000000
				Bottom = 1.000000 -70.000000
				Skin = "Lobby Slider"
				Value = 0.000000
			}
			Input = "Message Input"
			{
				Left = 0.000000 10.000000
				Top = 1.000000 -62.000000
				Right = 1.000000 -10.000000
				Bottom = 1.000000 -38.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				MaxText = 100
			}
			Button = "close_bt"
			{
				Left = 1.000000 -170.000000
				Top = 1.000000 -32.000000
				Right = 1.000000 -94.000000
				Bottom = 1.000000 -8.000000
				Skin = "Lobby"
				Font = "Global 15"
				Text = "¹Ø±Õ"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "send_bt"
			{
				Left = 1.000000 -86.000000
				Top = 1.000000 -32.000000
				Right = 1.000000 -10.000000
				Bottom = 1.000000 -8.000000
				Skin = "Lobby"
				Font = "Global 15"
				Text = "·¢ËÍ"
				Color = 0.000000 0.000000 0.000000
			}
		}
	}
}
