//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Window = "Camera_Setting_Window"
		{
			Skin = "Lobby"
			Font = "Global 15"
			Left = 0.000000 10.000000
			Top = 0.000000 10.000000
			Right = 0.000000 380.000000
			Bottom = 0.000000 194.000000
			Alpha = 0.000000
			Titlebar Height = 20
			Text = "Camera"
			Label = "Camera_Position_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 4.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 24.000000
				Text = "Position"
			}
			Input = "Camera_Position"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 4.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 24.000000
			}
			Button = "PositionGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 4.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 24.000000
				Text = "Go"
			}
			Label = "Camera_Rotation_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 26.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 46.000000
				Text = "Rotation"
			}
			Input = "Camera_Rotation"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 26.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 46.000000
			}
			Button = "RotationGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 26.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 46.000000
				Text = "Go"
			}
			Label = "Camera_Scale_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 48.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 68.000000
				Text = "Scale"
			}
			Input = "Camera_Scale"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 48.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 68.000000
			}
			Button = "ScaleGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 48.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 68.000000
				Text = "Go"
			}
			Label = "Camera_Range_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 70.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 90.000000
				Text = "Range"
			}
			Input = "Camera_Range"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 70.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 90.000000
			}
			Button = "RangeGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 70.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 90.000000
				Text = "Go"
			}
			Label = "Camera_Dolly_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 92.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 112.000000
				Text = "Dolly"
			}
			Input = "Camera_Dolly"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 92.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 112.000000
			}
			Button = "DollyGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 92.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 112.000000
				Text = "Go"
			}
			Label = "Camera_AnimTime_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 114.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 134.000000
				Text = "Move time"
			}
			Input = "Camera_AnimTime"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 114.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 134.000000
				Text = "1.0"
			}
			Button = "AnimTimeGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 114.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 134.000000
				Text = "Go"
			}
			Checkbox = "Active_Checkbox"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 136.000000
				Right = 0.000000 25.000000
				Bottom = 0.000000 156.000000
			}
			Label = "Active_Checkbox_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 30.000000
				Top = 0.000000 136.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 156.000000
				Text = "Fly with the mouse"
			}
		}
		Window = "Light_Setting_Window"
		{
			Skin = "Lobby"
			Font = "Global 15"
			Left = 0.000000 400.000000
			Top = 0.000000 10.000000
			Right = 0.000000 770.000000
			Bottom = 0.000000 238.000000
			Alpha = 0.000000
			Titlebar Height = 20
			Text = "Lights"
			Label = "Light_Ambient_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 4.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 24.000000
				Text = "Ambient"
			}
			Input = "Light_Ambient"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 4.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 24.000000
			}
			Button = "AmbientGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 4.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 24.000000
				Text = "Go"
			}
			Label = "Light_Diffuse_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 26.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 46.000000
				Text = "Diffuse"
			}
			Input = "Light_Diffuse"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 26.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 46.000000
			}
			Button = "DiffuseGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 26.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 46.000000
				Text = "Go"
			}
			Label = "Light_Specular_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 48.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 68.000000
				Text = "Specular"
			}
			Input = "Light_Specular"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 48.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 68.000000
			}
			Button = "SpecularGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 48.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 68.000000
				Text = "Go"
			}
			Label = "Light_Range_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 70.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 90.000000
				Text = "Range"
			}
			Input = "Light_Range"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 70.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 90.000000
			}
			Button = "RangeGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 70.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 90.000000
				Text = "Go"
			}
			Label = "Light_Power_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 92.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 112.000000
				Text = "Power"
			}
			Input = "Light_Power"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 92.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 112.000000
			}
			Button = "PowerGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 92.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 112.000000
				Text = "Go"
			}
			Label = "Light_Brightness_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 114.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 134.000000
				Text = "Brightness"
			}
			Input = "Light_Brightness"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 114.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 134.000000
			}
			Button = "BrightnessGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 114.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 134.000000
				Text = "Go"
			}
			Label = "Light_Postion_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 136.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 156.000000
				Text = "Position"
			}
			Input = "Light_Postion"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 136.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 156.000000
			}
			Button = "PostionGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 136.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 156.000000
				Text = "Go"
			}
			Label = "Light_Rotation_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 158.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 178.000000
				Text = "Rotation"
			}
			Input = "Light_Rotation"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 158.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 178.000000
			}
			Button = "RotationGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 158.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 178.000000
				Text = "Go"
			}
			Label = "Light_Scale_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 180.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 200.000000
				Text = "Scale"
			}
			Input = "Light_Scale"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 180.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 200.000000
			}
			Button = "ScaleGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 180.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 200.000000
				Text = "Go"
			}
		}
		Window = "Object_Setting_Window"
		{
			Skin = "Lobby"
			Font = "Global 15"
			Left = 0.000000 10.000000
			Top = 0.000000 250.000000
			Right = 0.000000 380.000000
			Bottom = 0.000000 544.000000
			Alpha = 0.000000
			Titlebar Height = 20
			Text = "Object"
			Label = "Object_ID_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 4.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 24.000000
				Text = "ID"
			}
			Input = "Object_ID"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 4.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 24.000000
			}
			Button = "IDGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 4.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 24.000000
				Text = "Go"
			}
			Label = "Object_Model_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 26.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 46.000000
				Text = "Model"
			}
			Input = "Object_Model"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 26.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 46.000000
			}
			Button = "ModelGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 26.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 46.000000
				Text = "Go"
			}
			Label = "Object_Texture_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 48.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 68.000000
				Text = "Texture"
			}
			Input = "Object_Texture"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 48.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 68.000000
			}
			Button = "TextureGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 48.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 68.000000
				Text = "Go"
			}
			Label = "Object_Diffuse_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 70.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 90.000000
				Text = "Diffuse"
			}
			Input = "Object_Diffuse"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 70.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 90.000000
			}
			Button = "DiffuseGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 70.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 90.000000
				Text = "Go"
			}
			Label = "Object_Specular_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 92.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 112.000000
				Text = "Specular"
			}
			Input = "Object_Specular"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 92.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 112.000000
			}
			Button = "SpecularGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 92.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 112.000000
				Text = "Go"
			}
			Label = "Object_Glow_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 114.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 134.000000
				Text = "Glow"
			}
			Input = "Object_Glow"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 114.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 134.000000
			}
			Button = "GlowGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 114.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 134.000000
				Text = "Go"
			}
			Label = "Object_Postion_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 136.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 156.000000
				Text = "Position"
			}
			Input = "Object_Postion"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 136.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 156.000000
			}
			Button = "PosGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 136.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 156.000000
				Text = "Go"
			}
			Label = "Object_Rotation_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 158.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 178.000000
				Text = "Rotation"
			}
			Input = "Object_Rotation"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 158.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 178.000000
			}
			Button = "RotGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 158.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 178.000000
				Text = "Go"
			}
			Label = "Object_Scale_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 180.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 200.000000
				Text = "Scale"
			}
			Input = "Object_Scale"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 180.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 200.000000
			}
			Button = "ScaleGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 180.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 200.000000
				Text = "Go"
			}
			Label = "Object_Animation_Time_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 202.000000
				Right = 0.000000 85.000000
				Bottom = 0.000000 222.000000
				Text = "Move time"
			}
			Input = "Object_Animation_Time"
			{
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 90.000000
				Top = 0.000000 202.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 222.000000
				Text = "1.0"
			}
			Button = "AnimTimeGo"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 305.000000
				Top = 0.000000 202.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 222.000000
				Text = "Go"
			}
			Checkbox = "Pick_Checkbox"
			{
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 224.000000
				Right = 0.000000 25.000000
				Bottom = 0.000000 244.000000
			}
			Label = "Pick_Checkbox_Caption"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 30.000000
				Top = 0.000000 224.000000
				Right = 0.000000 300.000000
				Bottom = 0.000000 244.000000
				Text = "Pick with the mouse"
			}
			Label = "Object_Postion_Label"
			{
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Left = 0.000000 5.000000
				Top = 0.000000 246.000000
				Right = 0.000000 365.000000
				Bottom = 0.000000 266.000000
			}
		}
	}
}
