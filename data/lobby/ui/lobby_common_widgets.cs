//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Frame = "Common_Widget_MsgBox_Frame"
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
			SubPicture = "Shade Over"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Shade"
				Receives Events = false
			}
		}
		Window = "Common_Widget_MsgBox_Window"
		{
			Left = 0.000000 200.000000
			Top = 0.000000 200.000000
			Right = 0.000000 560.000000
			Bottom = 0.000000 400.000000
			Alpha = 0.000000
			Titlebar Height = 24
			Skin = "Lobby"
			Font = "Global 15"
			Text Area = "Content"
			{
				Left = 0.000000 60.000000
				Top = 0.000000 14.000000
				Right = 0.000000 346.000000
				Bottom = 0.000000 130.000000
				Font = "Global 15"
				Receives Events = false
			}
			SubPicture = "Icon"
			{
				Left = 0.000000 14.000000
				Top = 0.000000 14.000000
				Right = 0.000000 46.000000
				Bottom = 0.000000 46.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Face = "Icon_Information"
				Receives Events = false
			}
			Button = "Button_Ok"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Cancel"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Yes"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_No"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Abort"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Giveup"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Retry"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Button_Ignore"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 26.000000
				Alpha = 0.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
		}
			Frame = "Common_Widget_Hor_ScrollMsg_Frame"
		{
			Left = 0.000000 8.000000
			Top = 0.000000 8.000000
			Right = 1.000000 -352.000000
			Bottom = 0.000000 34.000000
			Alpha = 0.000000
			Culling = true
			Receives Events = false
			SubPicture = "Back"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 1.000000 0.000000
				Skin = "Lobby"
				Face = "Shade"
				Receives Events = false
			}
			Frame = "FrmScrollShell_Temp"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 3.000000
				Right = 0.000000 100.000000
				Bottom = 0.000000 23.000000
				Alpha = 0.000000
				Receives Events = false
				Label = "LabContent"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 1.000000 0.870000 0.300000
					Alignment = "Left"
					Receives Events = false
				}
			}
		}
		Frame = "Common_Widget_Uppder_Fade_Msg_Frame"
		{
			Left = 0.200000 0.000000
			Top = 0.000000 76.000000
			Right = 0.800000 0.000000
			Bottom = 0.000000 152.000000
			Receives Events = false
			Frame = "Frm_Content1"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 1.000000 0.000000
				Bottom = 0.000000 24.000000
				Alpha = 0.000000
				Receives Events = false
				SubPicture = "Line Back"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby"
					Face = "Shade"
					Receives Events = false
				}
				Label = "LabContent"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Alignment = "Center"
					Shadow = true
					Receives Events = false
				}
			}
			Frame = "Frm_Content2"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 26.000000
				Right = 1.000000 0.000000
				Bottom = 0.000000 50.000000
				Alpha = 0.000000
				Receives Events = false
				SubPicture = "Line Back"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby"
					Face = "Shade"
					Receives Events = false
				}
				Label = "LabContent"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Alignment = "Center"
					Shadow = true
					Receives Events = false
				}
			}
			Frame = "Frm_Content3"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 52.000000
				Right = 1.000000 0.000000
				Bottom = 0.000000 76.000000
				Alpha = 0.000000
				Receives Events = false
				SubPicture = "Line Back"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby"
					Face = "Shade"
					Receives Events = false
				}
				Label = "LabContent"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Alignment = "Center"
					Shadow = true
					Receives Events = false
				}
			}
		}
	}
}
