//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "Tool Frame"
		{
			Left = 1.000000 -344.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 0.000000 44.000000
			SubPicture = "Tool Back"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Window: Background"
				Receives Events = false
			}
			Button = "Bag Button"
			{
				Left = 0.000000 8.000000
				Top = 0.000000 6.000000
				Right = 0.000000 86.000000
				Bottom = 1.000000 -6.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "背包"
			}
			Button = "Bank Button"
			{
				Left = 0.000000 92.000000
				Top = 0.000000 6.000000
				Right = 0.000000 170.000000
				Bottom = 1.000000 -6.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "银行"
			}
			Button = "Market Button"
			{
				Left = 0.000000 176.000000
				Top = 0.000000 6.000000
				Right = 0.000000 254.000000
				Bottom = 1.000000 -6.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "商城"
			}
			Button = "Exit Button"
			{
				Left = 0.000000 260.000000
				Top = 0.000000 6.000000
				Right = 0.000000 338.000000
				Bottom = 1.000000 -6.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "离开"
			}
		}
		Frame = "Chat Frame"
		{
			Left = 0.000000 0.000000
			Top = 1.000000 -220.000000
			Right = 0.000000 380.000000
			Bottom = 1.000000 0.000000
			SubPicture = "Chat Back"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 18.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Shade"
				Receives Events = false
			}
			Text Area = "Message General"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 22.000000
				Right = 1.000000 -26.000000
				Bottom = 1.000000 -32.000000
				Font = "Global 15"
				Style = "Chat"
			}
			Text Area = "Message Region"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 22.000000
				Right = 1.000000 -26.000000
				Bottom = 1.000000 -32.000000
				Alpha = 0.000000
				Font = "Global 15"
				Style = "Chat"
			}
			Text Area = "Message Desk"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 22.000000
				Right = 1.000000 -26.000000
				Bottom = 1.000000 -32.000000
				Alpha = 0.000000
				Font = "Global 15"
				Style = "Chat"
			}
			Text Area = "Message Private"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 22.000000
				Right = 1.000000 -26.000000
				Bottom = 1.000000 -32.000000
				Alpha = 0.000000
				Font = "Global 15"
				Style = "Chat"
			}
			Button = "SCrollUp Button"
			{
				Left = 1.000000 -26.000000
				Top = 0.000000 22.000000
				Right = 1.000000 -4.000000
				Bottom = 0.000000 40.000000
				Skin = "Lobby Slider"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
				Text = "▲"
			}
			Slider = "Message Slider"
			{
				Left = 1.000000 -20.000000
				Top = 0.000000 42.000000
				Right = 1.000000 -6.000000
				Bottom = 1.000000 -52.000000
				Skin = "Lobby Slider"
				Value = 0.000000
			}
			Button = "SCrollDown Button"
			{
				Left = 1.000000 -26.000000
				Top = 1.000000 -50.000000
				Right = 1.000000 -4.000000
				Bottom = 1.000000 -32.000000
				Skin = "Lobby Slider"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
				Text = "▼"
			}
			List = "Channel List"
			{
				Left = 0.000000 4.000000
				Top = 1.000000 -28.000000
				Right = 0.000000 76.000000
				Bottom = 1.000000 -4.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Sticky = true
				Entries
				{
					2010
					2011
					2012
					2013
				}
			}
			Input = "Message Input"
			{
				Left = 0.000000 80.000000
				Top = 1.000000 -28.000000
				Right = 1.000000 -56.000000
				Bottom = 1.000000 -4.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				MaxText = 100
			}
			Button = "Send Button"
			{
				Left = 1.000000 -52.000000
				Top = 1.000000 -28.000000
				Right = 1.000000 -4.000000
				Bottom = 1.000000 -4.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "发送"
			}
			Button = "Open Button"
			{
				Left = 1.000000 -60.000000
				Top = 0.000000 0.000000
				Right = 1.000000 -4.000000
				Bottom = 0.000000 18.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
				Text = "展开"
			}
			Button = "Close Button"
			{
				Left = 1.000000 -60.000000
				Top = 0.000000 0.000000
				Right = 1.000000 -4.000000
				Bottom = 0.000000 18.000000
				Skin = "Lobby"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
				Text = "收起"
			}
		}
	}
}
