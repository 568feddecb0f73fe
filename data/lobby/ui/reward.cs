//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Window = "RewardMsg_Window"
		{
			Left = 0.500000 -160.000000
			Top = 0.500000 -110.000000
			Right = 0.500000 160.000000
			Bottom = 0.500000 110.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Alpha = 0.000000
			Text = "½±Àø"
			Button = "Slot_1"
			{
				Left = 0.000000 40.000000
				Top = 0.000000 10.000000
				Right = 0.000000 80.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Receives Events = false
				}
				Label = "Item_ID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 40.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 56.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 19.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 37.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			Button = "Slot_2"
			{
				Left = 0.000000 88.000000
				Top = 0.000000 10.000000
				Right = 0.000000 128.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Receives Events = false
				}
				Label = "Item_ID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 40.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 56.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 19.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 37.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			Button = "Slot_3"
			{
				Left = 0.000000 136.000000
				Top = 0.000000 10.000000
				Right = 0.000000 176.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Receives Events = false
				}
				Label = "Item_ID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 40.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 56.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 19.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 37.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			Button = "Slot_4"
			{
				Left = 0.000000 184.000000
				Top = 0.000000 10.000000
				Right = 0.000000 224.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Receives Events = false
				}
				Label = "Item_ID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 40.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 56.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 19.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 37.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			Button = "Slot_5"
			{
				Left = 0.000000 232.000000
				Top = 0.000000 10.000000
				Right = 0.000000 272.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Receives Events = false
				}
				Label = "Item_ID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 40.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 56.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 1.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 19.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 37.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			Button = "Left_Button"
			{
				Left = 0.000000 8.000000
				Top = 0.000000 18.000000
				Right = 0.000000 30.000000
				Bottom = 0.000000 42.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "<"
			}
			Button = "Right_Button"
			{
				Left = 0.000000 278.000000
				Top = 0.000000 18.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 42.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = ">"
			}
			SubPicture = "Hints Back"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 58.000000
				Right = 0.000000 298.000000
				Bottom = 0.000000 146.000000
				Skin = "Lobby"
				Face = "Window: Titlebar"
				Receives Events = false
			}
			Text Area = "Presented_Hints"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 62.000000
				Right = 0.000000 292.000000
				Bottom = 0.000000 100.000000
				Font = "Global 15"
				Receives Events = false
			}
			Text Area = "Scene_Hints"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 104.000000
				Right = 0.000000 292.000000
				Bottom = 0.000000 142.000000
				Font = "Global 15"
				Receives Events = false
			}
			Button = "Ok_Button"
			{
				Left = 0.000000 114.000000
				Top = 0.000000 154.000000
				Right = 0.000000 194.000000
				Bottom = 0.000000 178.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "È·¶¨"
			}
		}
	}
}
