//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "Login Frame"
		{
			Left = 0.500000 -180.000000
			Top = 0.500000 -130.000000
			Right = 0.500000 180.000000
			Bottom = 0.500000 130.000000
			SubPicture = "Login Background"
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
				Text = "用户登录"
			}
			Label = "Account Label"
			{
				Left = 0.000000 30.000000
				Top = 0.000000 40.000000
				Right = 0.000000 104.000000
				Bottom = 0.000000 64.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "账号"
			}
			Input = "Account Input"
			{
				Left = 0.000000 110.000000
				Top = 0.000000 40.000000
				Right = 0.000000 294.000000
				Bottom = 0.000000 64.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				MaxText = 32
			}
			Button = "AccountPopup Button"
			{
				Left = 0.000000 296.000000
				Top = 0.000000 40.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 64.000000
				Skin = "Lobby"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
				Text = "▼"
			}
			Label = "Password Label"
			{
				Left = 0.000000 30.000000
				Top = 0.000000 80.000000
				Right = 0.000000 104.000000
				Bottom = 0.000000 104.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "密码"
			}
			Input = "Password Input"
			{
				Left = 0.000000 110.000000
				Top = 0.000000 80.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 104.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				MaxText = 32
				Encrypt = true
			}
			Checkbox = "Keep Psw"
			{
				Left = 0.000000 110.000000
				Top = 0.000000 118.000000
				Right = 0.000000 126.000000
				Bottom = 0.000000 134.000000
				Skin = "Lobby"
			}
			Label = "Keep Psw Label"
			{
				Left = 0.000000 132.000000
				Top = 0.000000 114.000000
				Right = 0.000000 260.000000
				Bottom = 0.000000 138.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "记住密码"
			}
			Checkbox = "Daraza"
			{
				Left = 0.000000 110.000000
				Top = 0.000000 150.000000
				Right = 0.000000 126.000000
				Bottom = 0.000000 166.000000
				Skin = "Lobby"
			}
			Label = "Daraza Label"
			{
				Left = 0.000000 132.000000
				Top = 0.000000 146.000000
				Right = 0.000000 200.000000
				Bottom = 0.000000 170.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "线路一"
			}
			Checkbox = "Telecom"
			{
				Left = 0.000000 210.000000
				Top = 0.000000 150.000000
				Right = 0.000000 226.000000
				Bottom = 0.000000 166.000000
				Skin = "Lobby"
			}
			Label = "Telecom Label"
			{
				Left = 0.000000 232.000000
				Top = 0.000000 146.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 170.000000
				Font = "Global 15"
				Color = 0.150000 0.150000 0.300000
				Receives Events = false
				Text = "线路二"
			}
			Button = "Login Button"
			{
				Left = 0.500000 -50.000000
				Top = 0.000000 196.000000
				Right = 0.500000 50.000000
				Bottom = 0.000000 228.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "登录"
			}
			Window = "Accounts Frame"
			{
				Left = 0.000000 110.000000
				Top = 0.000000 64.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 164.000000
				Skin = "Lobby"
				Alpha = 0.000000
				Titlebar Height = 0
				Moveable = false
				Resizeable = false
				Frame = "Accounts Ctrl"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Button = "ModelItem Button"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 0.000000 20.000000
						Skin = "Lobby"
						Alpha = 0.000000
						Label = "AccountName"
						{
							Left = 0.000000 4.000000
							Top = 0.000000 0.000000
							Right = 1.000000 -22.000000
							Bottom = 1.000000 0.000000
							Font = "Global 15"
							Color = 0.000000 0.000000 0.000000
							Receives Events = false
						}
						Button = "Close Button"
						{
							Left = 1.000000 -18.000000
							Top = 0.000000 2.000000
							Right = 1.000000 -2.000000
							Bottom = 1.000000 -2.000000
							Skin = "Lobby"
							Font = "Global 12"
							Color = 0.000000 0.000000 0.000000
							Text = "x"
						}
					}
				}
				Slider = "Accounts Slider"
				{
					Left = 0.920000 0.000000
					Top = 0.000000 16.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 -16.000000
					Skin = "Lobby Slider"
					Value = 1.000000
				}
				Button = "Up Button"
				{
					Left = 0.920000 0.000000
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
					Left = 0.920000 0.000000
					Top = 1.000000 -16.000000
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
