//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	LoadSkin = "ui/friend_skin"
	Layout
	{
		Window = "Friend Window"
		{
			Left = 1.000000 -244.000000
			Top = 0.000000 48.000000
			Right = 1.000000 -4.000000
			Bottom = 0.000000 408.000000
			Skin = "Lobby"
			Alpha = 0.000000
			Titlebar Height = 24
			Font = "Global 15"
			Text = "好友"
			Moveable = true
			Resizeable = false
			Button = "Close Button"
			{
				Left = 1.000000 -22.000000
				Top = 0.000000 2.000000
				Right = 1.000000 -2.000000
				Bottom = 0.000000 20.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Frame = "ListFrame"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 24.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Receives Events = true
				Frame = "TitleFrame"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 20.000000
					Button = "Label_But0"
					{
						Left = 0.000000 50.000000
						Top = 0.000000 0.000000
						Right = 0.000000 82.000000
						Bottom = 1.000000 0.000000
						Skin = "Lobby"
						Font = "Global 12"
						Color = 0.000000 0.000000 0.000000
						Text = "昵称"
						Alpha = 0.000000
					}
					Button = "Label_But1"
					{
						Left = 0.000000 125.000000
						Top = 0.000000 0.000000
						Right = 0.000000 158.000000
						Bottom = 1.000000 0.000000
						Skin = "Lobby"
						Font = "Global 12"
						Color = 0.000000 0.000000 0.000000
						Text = "等级"
						Alpha = 0.000000
					}
					Button = "Label_But2"
					{
						Left = 0.000000 160.000000
						Top = 0.000000 0.000000
						Right = 0.000000 193.000000
						Bottom = 1.000000 0.000000
						Skin = "Lobby"
						Alpha = 0.000000
					}
				}
				Frame = "ListCtrlFrame"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 22.000000
					Right = 1.000000 -18.000000
					Bottom = 1.000000 0.000000
					Button = "ModelItem"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.100000 0.000000
						Skin = "Lobby"
						Alpha = 0.000000
						SubPicture = "SubPic0"
						{
							Left = 0.000000 20.000000
							Top = 0.000000 3.000000
							Right = 0.000000 33.000000
							Bottom = 1.000000 -3.000000
							Skin = "Room Playerlist"
							Receives Events = false
						}
						Label = "Label0"
						{
							Left = 0.000000 40.000000
							Top = 0.000000 0.000000
							Right = 0.000000 120.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
						Label = "Label1"
						{
							Left = 0.000000 132.000000
							Top = 0.000000 0.000000
							Right = 0.000000 152.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
						Label = "Label2"
						{
							Left = 0.000000 170.000000
							Top = 0.000000 0.000000
							Right = 0.000000 220.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
						Picture = "Pic0"
						{
							Left = 0.000000 200.000000
							Top = 0.000000 3.000000
							Right = 0.000000 214.000000
							Bottom = 1.000000 -3.000000
							Receives Events = false
						}
					}
					SubPicture = "Button Select"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.000000 20.000000
						Skin = "Lobby"
						Face = "Shade"
						Alpha = 0.000000
						Receives Events = false
					}
				}
				Slider = "Scroll"
				{
					Left = 1.000000 -16.000000
					Top = 0.000000 40.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 -20.000000
					Skin = "Lobby Slider"
				}
				Button = "Up Button"
				{
					Left = 1.000000 -16.000000
					Top = 0.000000 22.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 38.000000
					Skin = "Lobby Slider"
					Font = "Global 12"
					Color = 0.000000 0.000000 0.000000
					Text = "▲"
				}
				Button = "Down Button"
				{
					Left = 1.000000 -16.000000
					Top = 1.000000 -18.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby Slider"
					Font = "Global 12"
					Color = 0.000000 0.000000 0.000000
					Text = "▼"
				}
			}
		}
		Frame = "FriendContextMenu Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 0.000000 84.000000
			Bottom = 0.000000 92.000000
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
			Frame = "ListFrame"
			{
				Left = 0.000000 2.000000
				Top = 0.000000 2.000000
				Right = 1.000000 -2.000000
				Bottom = 1.000000 -2.000000
				Receives Events = true
				Frame = "ListCtrlFrame"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Button = "ModelItem"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.250000 0.000000
						Skin = "Lobby"
						Alpha = 0.000000
						Label = "Label0"
						{
							Left = 0.000000 8.000000
							Top = 0.000000 2.000000
							Right = 0.000000 76.000000
							Bottom = 1.000000 -2.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
					}
					SubPicture = "Button Select"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.000000 20.000000
						Skin = "Lobby"
						Face = "Shade"
						Alpha = 0.000000
						Receives Events = false
					}
				}
			}
		}
		Window = "SystemPrompt Window"
		{
			Left = 0.500000 -190.000000
			Top = 0.500000 -140.000000
			Right = 0.500000 190.000000
			Bottom = 0.500000 140.000000
			Skin = "Lobby"
			Alpha = 0.000000
			Titlebar Height = 24
			Font = "Global 15"
			Text = "系统提示"
			Moveable = true
			Resizeable = false
			Button = "Close Button"
			{
				Left = 1.000000 -22.000000
				Top = 0.000000 2.000000
				Right = 1.000000 -2.000000
				Bottom = 0.000000 20.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Frame = "ListFrame"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 24.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Receives Events = true
				Frame = "ListCtrlFrame"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 -18.000000
					Bottom = 1.000000 0.000000
					Button = "ModelItem"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.125000 0.000000
						Skin = "Lobby"
						Alpha = 0.000000
						Label = "Label0"
						{
							Left = 0.000000 6.000000
							Top = 0.000000 0.000000
							Right = 0.000000 200.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
						Label = "Label1"
						{
							Left = 0.000000 206.000000
							Top = 0.000000 0.000000
							Right = 0.000000 362.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
					}
					SubPicture = "Button Select"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.000000 20.000000
						Skin = "Lobby"
						Face = "Shade"
						Alpha = 0.000000
						Receives Events = false
					}
				}
				Slider = "Scroll"
				{
					Left = 1.000000 -16.000000
					Top = 0.000000 18.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 -20.000000
					Skin = "Lobby Slider"
				}
				Button = "Up Button"
				{
					Left = 1.000000 -16.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 16.000000
					Skin = "Lobby Slider"
					Font = "Global 12"
					Color = 0.000000 0.000000 0.000000
					Text = "▲"
				}
				Button = "Down Button"
				{
					Left = 1.000000 -16.000000
					Top = 1.000000 -18.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby Slider"
					Font = "Global 12"
					Color = 0.000000 0.000000 0.000000
					Text = "▼"
				}
			}
		}
	}
}
