//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Skin = "ToolTip"
	{
		Texture = "ui/tooltip.png"
		Face = "zero"
		{
			Position = 0 0
			Size = 8 12
			Border = 0
		}
		Face = "one"
		{
			Position = 8 0
			Size = 8 12
			Border = 0
		}
		Face = "two"
		{
			Position = 16 0
			Size = 8 12
			Border = 0
		}
		Face = "three"
		{
			Position = 24 0
			Size = 8 12
			Border = 0
		}
		Face = "four"
		{
			Position = 32 0
			Size = 8 12
			Border = 0
		}
		Face = "five"
		{
			Position = 40 0
			Size = 8 12
			Border = 0
		}
		Face = "six"
		{
			Position = 48 0
			Size = 8 12
			Border = 0
		}
		Face = "seven"
		{
			Position = 56 0
			Size = 8 12
			Border = 0
		}
		Face = "eight"
		{
			Position = 64 0
			Size = 8 12
			Border = 0
		}
		Face = "nine"
		{
			Position = 72 0
			Size = 8 12
			Border = 0
		}
		Face = "Mail"
		{
			Position = 0 16
			Size = 24 24
			Border = 0
		}
		Face = "Hint"
		{
			Position = 24 16
			Size = 24 24
			Border = 0
		}
		Face = "Message"
		{
			Position = 48 16
			Size = 24 24
			Border = 0
		}
		Face = "User"
		{
			Position = 72 16
			Size = 24 24
			Border = 0
		}
	}
	Layout
	{
		Window = "ToolTip_Window"
		{
			Left = 1.000000 -196.000000
			Top = 1.000000 -56.000000
			Right = 1.000000 -4.000000
			Bottom = 1.000000 -4.000000
			Skin = "Lobby"
			Titlebar Height = 0
			Moveable = false
			Resizeable = false
			Button = "mail_bt"
			{
				Left = 0.000000 4.000000
				Top = 0.000000 2.000000
				Right = 0.000000 44.000000
				Bottom = 0.000000 38.000000
				Skin = "Lobby"
				SubPicture = "Icon"
				{
					Left = 0.000000 8.000000
					Top = 0.000000 6.000000
					Right = 0.000000 32.000000
					Bottom = 0.000000 30.000000
					Skin = "ToolTip"
					Face = "Mail"
					Receives Events = false
				}
				Movie Clip = "animation"
				{
					Left = 0.000000 4.000000
					Top = 0.000000 2.000000
					Right = 0.000000 36.000000
					Bottom = 0.000000 34.000000
					Source = "ui/tooltip_blink.png"
					Dimension = 2 2
					Frame = 4
					Interval = 0.1
					Loop = false
					Alpha = 0.000000
					Receives Events = false
				}
				Frame = "Num"
				{
					Left = 1.000000 -27.000000
					Top = 0.000000 3.000000
					Right = 1.000000 -3.000000
					Bottom = 0.000000 15.000000
					Receives Events = false
					SubPicture = "Hundreds"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 0.000000 8.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Tens"
					{
						Left = 0.000000 8.000000
						Top = 0.000000 0.000000
						Right = 0.000000 16.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Units"
					{
						Left = 0.000000 16.000000
						Top = 0.000000 0.000000
						Right = 0.000000 24.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
				}
			}
			Button = "hint_bt"
			{
				Left = 0.000000 48.000000
				Top = 0.000000 2.000000
				Right = 0.000000 88.000000
				Bottom = 0.000000 38.000000
				Skin = "Lobby"
				SubPicture = "Icon"
				{
					Left = 0.000000 8.000000
					Top = 0.000000 6.000000
					Right = 0.000000 32.000000
					Bottom = 0.000000 30.000000
					Skin = "ToolTip"
					Face = "Hint"
					Receives Events = false
				}
				Movie Clip = "animation"
				{
					Left = 0.000000 4.000000
					Top = 0.000000 2.000000
					Right = 0.000000 36.000000
					Bottom = 0.000000 34.000000
					Source = "ui/tooltip_blink.png"
					Dimension = 2 2
					Frame = 4
					Interval = 0.1
					Loop = false
					Alpha = 0.000000
					Receives Events = false
				}
				Frame = "Num"
				{
					Left = 1.000000 -27.000000
					Top = 0.000000 3.000000
					Right = 1.000000 -3.000000
					Bottom = 0.000000 15.000000
					Receives Events = false
					SubPicture = "Hundreds"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 0.000000 8.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Tens"
					{
						Left = 0.000000 8.000000
						Top = 0.000000 0.000000
						Right = 0.000000 16.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Units"
					{
						Left = 0.000000 16.000000
						Top = 0.000000 0.000000
						Right = 0.000000 24.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
				}
			}
			Button = "message_bt"
			{
				Left = 0.000000 92.000000
				Top = 0.000000 2.000000
				Right = 0.000000 132.000000
				Bottom = 0.000000 38.000000
				Skin = "Lobby"
				SubPicture = "Icon"
				{
					Left = 0.000000 8.000000
					Top = 0.000000 6.000000
					Right = 0.000000 32.000000
					Bottom = 0.000000 30.000000
					Skin = "ToolTip"
					Face = "Message"
					Receives Events = false
				}
				Movie Clip = "animation"
				{
					Left = 0.000000 4.000000
					Top = 0.000000 2.000000
					Right = 0.000000 36.000000
					Bottom = 0.000000 34.000000
					Source = "ui/tooltip_blink.png"
					Dimension = 2 2
					Frame = 4
					Interval = 0.1
					Loop = false
					Alpha = 0.000000
					Receives Events = false
				}
				Frame = "Num"
				{
					Left = 1.000000 -27.000000
					Top = 0.000000 3.000000
					Right = 1.000000 -3.000000
					Bottom = 0.000000 15.000000
					Receives Events = false
					SubPicture = "Hundreds"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 0.000000 8.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Tens"
					{
						Left = 0.000000 8.000000
						Top = 0.000000 0.000000
						Right = 0.000000 16.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
					SubPicture = "Units"
					{
						Left = 0.000000 16.000000
						Top = 0.000000 0.000000
						Right = 0.000000 24.000000
						Bottom = 0.000000 12.000000
						Skin = "ToolTip"
						Receives Events = false
					}
				}
			}
			Button = "user_bt"
			{
				Left = 0.000000 136.000000
				Top = 0.000000 2.000000
				Right = 0.000000 176.000000
				Bottom = 0.000000 38.000000
				Skin = "Lobby"
				SubPicture = "Icon"
				{
					Left = 0.000000 8.000000
					Top = 0.000000 6.000000
					Right = 0.000000 32.000000
					Bottom = 0.000000 30.000000
					Skin = "ToolTip"
					Face = "User"
					Receives Events = false
				}
			}
		}
	}
}
