//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	LoadSkin = "ui/bag_skin"
	Layout
	{
		Window = "Item_Bag_Window"
		{
			Left = 0.500000 -200.000000
			Top = 0.000000 48.000000
			Right = 0.500000 200.000000
			Bottom = 0.000000 548.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Text = "道具包"
			Button = "Close_Button"
			{
				Left = 0.000000 360.000000
				Top = 0.000000 2.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 22.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Label = "Money_Gold"
			{
				Left = 0.000000 60.000000
				Top = 0.000000 342.000000
				Right = 0.000000 136.000000
				Bottom = 0.000000 362.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Money_Silver"
			{
				Left = 0.000000 200.000000
				Top = 0.000000 342.000000
				Right = 0.000000 266.000000
				Bottom = 0.000000 362.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Money_Copper"
			{
				Left = 0.000000 276.000000
				Top = 0.000000 342.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 362.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
			}
			Label = "Caption_Money"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 342.000000
				Right = 0.000000 56.000000
				Bottom = 0.000000 362.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "金钱"
			}
			Label = "Caption_GameMoney"
			{
				Left = 0.000000 146.000000
				Top = 0.000000 342.000000
				Right = 0.000000 196.000000
				Bottom = 0.000000 362.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "游戏币"
			}
			Button = "Slot"
			{
				Left = 0.000000 52.000000
				Top = 0.000000 40.000000
				Right = 0.000000 88.000000
				Bottom = 0.000000 76.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 34.000000
					Bottom = 0.000000 34.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 16.000000
					Right = 0.000000 34.000000
					Bottom = 0.000000 34.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Outline = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
				}
			}
			SubPicture = "Slot_SelectState"
			{
				Left = 0.000000 52.000000
				Top = 0.000000 40.000000
				Right = 0.000000 88.000000
				Bottom = 0.000000 76.000000
				Skin = "Bag"
				Face = "Select Ring"
				Alpha = 0.000000
				Receives Events = false
			}
			Label = "Item_Name"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 370.000000
				Right = 0.000000 200.000000
				Bottom = 0.000000 390.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
			}
			Picture = "Item_Image"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 394.000000
				Right = 0.000000 52.000000
				Bottom = 0.000000 430.000000
				Receives Events = false
			}
			SubPicture = "Item_Info_Back"
			{
				Left = 0.000000 56.000000
				Top = 0.000000 392.000000
				Right = 0.000000 254.000000
				Bottom = 0.000000 470.000000
				Skin = "Lobby Tip"
				Face = "Window: Background"
				Receives Events = false
			}
			Text Area = "Item_Info"
			{
				Left = 0.000000 60.000000
				Top = 0.000000 394.000000
				Right = 0.000000 250.000000
				Bottom = 0.000000 470.000000
				Font = "Global 15"
				Receives Events = false
			}
			Button = "Slot_UseBtn"
			{
				Left = 0.000000 258.000000
				Top = 0.000000 370.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 394.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "使用"
			}
			Button = "Slot_AcceptAwardBtn"
			{
				Left = 0.000000 258.000000
				Top = 0.000000 370.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 394.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "领奖"
				Alpha = 0.000000
			}
			Button = "Slot_GiveBtn"
			{
				Left = 0.000000 324.000000
				Top = 0.000000 370.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 394.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "赠送"
			}
			Button = "Go_Market"
			{
				Left = 0.000000 258.000000
				Top = 0.000000 440.000000
				Right = 0.000000 318.000000
				Bottom = 0.000000 464.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "商城"
			}
			Button = "Go_Combining"
			{
				Left = 0.000000 324.000000
				Top = 0.000000 440.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 464.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "合成"
			}
			Frame = "Item_Process_Frm"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 476.000000
				Right = 0.000000 386.000000
				Bottom = 0.000000 496.000000
				Alpha = 0.000000
				Receives Events = false
				Label = "Notify_Info"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
			}
		}
		Frame = "Draggine_Item_Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 1.000000 0.000000
			Alpha = 0.000000
			Picture = "Dragging_Item_Image"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 32.000000
				Bottom = 0.000000 32.000000
				Receives Events = false
				Alpha = 0.000000
			}
		}
		Frame = "AcceptAward_Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 1.000000 0.000000
			Alpha = 0.000000
			Window = "AcceptAward_Wnd"
			{
				Left = 0.500000 -150.000000
				Top = 0.500000 -150.000000
				Right = 0.500000 150.000000
				Bottom = 0.500000 150.000000
				Skin = "Lobby"
				Titlebar Height = 24
				Font = "Global 15"
				Moveable = true
				Resizeable = false
				Text = "领奖"
				Button = "Close_Button"
				{
					Left = 0.000000 260.000000
					Top = 0.000000 2.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "X"
				}
				Label = "ItemName"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 32.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 52.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "AcceptAward_Way"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 56.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 76.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "ExchangeGold"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 80.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 100.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				SubPicture = "AcceptAwardDescription_Back"
				{
					Left = 0.000000 12.000000
					Top = 0.000000 102.000000
					Right = 0.000000 288.000000
					Bottom = 0.000000 166.000000
					Skin = "Lobby Tip"
					Face = "Window: Background"
					Receives Events = false
				}
				Text Area = "AcceptAwardDescription"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 104.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 164.000000
					Font = "Global 15"
					Receives Events = false
				}
				Input = "LeaveWord"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 170.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 192.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Button = "IndentityInfo_Button"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 200.000000
					Right = 0.000000 96.000000
					Bottom = 0.000000 224.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "身份"
				}
				Button = "BindInfo_Button"
				{
					Left = 0.000000 110.000000
					Top = 0.000000 200.000000
					Right = 0.000000 190.000000
					Bottom = 0.000000 224.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "绑定"
				}
				Button = "ItemPosition_Button"
				{
					Left = 0.000000 204.000000
					Top = 0.000000 200.000000
					Right = 0.000000 284.000000
					Bottom = 0.000000 224.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "位置"
				}
				Button = "AcceptAwardConfim_Button"
				{
					Left = 0.000000 40.000000
					Top = 0.000000 232.000000
					Right = 0.000000 140.000000
					Bottom = 0.000000 256.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "领奖"
				}
				Button = "ExchangeGoldConfim_Button"
				{
					Left = 0.000000 160.000000
					Top = 0.000000 232.000000
					Right = 0.000000 260.000000
					Bottom = 0.000000 256.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "兑换"
				}
			}
		}
		Window = "Item_Info_Show_Wnd"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 0.000000 200.000000
			Bottom = 0.000000 64.000000
			Skin = "Lobby Tip"
			Titlebar Height = 0
			Moveable = false
			Resizeable = false
			Alpha = 0.000000
			Receives Events = false
			Text Area = "Item_Info"
			{
				Left = 0.000000 4.000000
				Top = 0.000000 4.000000
				Right = 0.000000 196.000000
				Bottom = 0.000000 60.000000
				Font = "Global 15"
				Receives Events = false
			}
		}
	}
}
